/*
 * Builds the input half of a printed sheet: one-line boxes that shrink and then wrap their text,
 * captioned inputs around them, a row that divides its width by need, and a records column made of
 * those inputs. A box derives its display from its text on demand: shownFont picks a size,
 * valueLines breaks the text at that size, and linesHeld splits the result into printedLines and
 * overflowText. CaptureScope switches painting from screen to paper through one shared counter. In
 * a SharedRow, a field change or a new width leads to share, which measures the inputs, lets
 * arrange place them on one or two lines, and then sets stretches through shareOut. Arranging must
 * come before sharing out, because it rebuilds the layout items that carry the stretches.
 */
#include "prescription/kit/sheet_inputs.h"

#include "prescription/kit/sheet_parts.h"
#include "prescription/kit/field_binding.h"
#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include "widgets/text_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kavoru::ui {
namespace sheet {
namespace {

// Captures being drawn now (CaptureScope).
int captureDepth = 0;

} // namespace

// --- one-line box ----------------------------------------------------------------------------

CaptureScope::CaptureScope()
{
    // Counts rather than sets a flag, so scopes may nest: after two constructors and one
    // destructor the depth is 1 and drawing still counts as a capture.
    ++captureDepth;
}
CaptureScope::~CaptureScope()
{
    // Pairs with the constructor. The class cannot be copied, so one construction is matched by
    // one destruction and the count returns to 0 when the outermost scope ends.
    --captureDepth;
}
bool CaptureScope::active()
{
    return captureDepth > 0;
}

SheetField::SheetField(QWidget *parent)
    : QLineEdit(parent)
{ }

// The +4 rounds the three fifths up before the minimum applies: 14 gives 46 / 5 = 9, 20 gives 64 /
// 5 = 12, and 10 gives 34 / 5 = 6, which is raised to 8.
int SheetField::floorPixelSize(int pixelSize)
{
    // About 60 % of the box's size, never below 8 pixels (6 points on paper).
    return qMax(8, (pixelSize * 3 + 4) / 5);
}

// The rectangle text is measured against and painted in. shownFont, valueLines and paintEvent all
// take their width from here; if one of them used another width, a line judged to fit could be
// painted cut off.
QRect SheetField::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Asks the style for the contents rectangle, so borders and padding from a style sheet are
    // already taken off before the text margins go.
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    area = area.marginsRemoved(textMargins());
    // The line edit's own horizontal margin.
    return area.adjusted(2, 0, -2, 0);
}

// Steps down one pixel at a time until the value fits or the floor is reached. A 14 pixel font has
// floor 9, so at most five steps are taken. The result may still be too wide; valueLines handles
// that case by wrapping.
QFont SheetField::shownFont() const
{
    QFont f = font();
    const QString value = text();
    if (value.isEmpty())
        return f;
    const int available = textArea().width();
    // A font set in points reports a pixel size of -1, so the size in pixels is then taken from
    // the resolved font. A box font already smaller than the floor skips the loop and keeps its
    // size.
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    const int floor = floorPixelSize(size);
    while (size > floor && QFontMetrics(f).horizontalAdvance(value) > available) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}

QList<PaperLine> SheetField::valueLines() const
{
    const QString value = text();
    if (value.isEmpty())
        return {};
    const QFont f = shownFont();
    const int width = textArea().width();
    // A value that fits becomes one line covering the whole text. Its length equals the text's
    // size, which paintEvent later uses to tell a complete value from the first piece of a wrapped
    // one.
    if (QFontMetrics(f).horizontalAdvance(value) <= width)
        return {PaperLine{value, 0, int(value.size()), value.isRightToLeft()}};
    return breakLines(value, f, width);
}

int SheetField::linesHeld() const
{
    // The lines may use the box's whole height, not only its text row.
    const int height = rect().height() - 1;
    // A box 24 high with a line spacing of 11 holds 23 / 11 = 2 lines. The minimum of 1 keeps a
    // very low box from holding nothing. The height used must match the area paintEvent gives to
    // wrapped lines.
    return qMax(1, height / QFontMetrics(shownFont()).lineSpacing());
}

QList<PaperLine> SheetField::printedLines() const
{
    return valueLines().mid(0, linesHeld());
}

QString SheetField::overflowText() const
{
    const QList<PaperLine> lines = valueLines();
    const int held = linesHeld();
    // Lines carry their start offset in the full text, so the first line not held tells where the
    // rest begins. With three lines, two held and the third starting at 40, the result is the text
    // from character 40 on, trimmed.
    return lines.size() > held ? text().mid(lines[held].start).trimmed() : QString();
}

QString SheetField::shownText() const
{
    QList<PaperLine> lines = printedLines();
    // On paper the rest continues on the next sheet; on screen the last line held ends in an
    // ellipsis.
    if (!CaptureScope::active() && !lines.isEmpty() && !overflowText().isEmpty()) {
        PaperLine &last = lines.last();
        // The ellipsis is appended before eliding. A last line that is short keeps its words and
        // gains the mark; one that fills the width loses characters at its end to make room for
        // it.
        last.text = QFontMetrics(shownFont()).elidedText(last.text + QChar(0x2026), Qt::ElideRight, textArea().width());
    }
    return joinLines(lines);
}

void SheetField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Back to the start, so a later edit does not open scrolled to where the typing ended.
    setCursorPosition(0);
}

void SheetField::paintEvent(QPaintEvent *event)
{
    // Editing needs the line edit's own painting with cursor, selection and scrolling. In a
    // capture even the focused box takes the path below, so the cursor does not reach the paper.
    if (hasFocus() && !CaptureScope::active()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const bool empty = text().isEmpty();
    QColor color = palette().color(empty ? QPalette::PlaceholderText : QPalette::Text);
    painter.setPen(color);
    // The hint is drawn at the box's full font and elided to one line; it is neither shrunk nor
    // wrapped as a value is.
    if (empty) {
        const QString hint = placeholderText();
        if (hint.isEmpty())
            return;
        const QString shown = QFontMetrics(font()).elidedText(hint, Qt::ElideRight, textArea().width());
        paintLines(painter, textArea(), {PaperLine{shown, 0, int(shown.size()), hint.isRightToLeft()}}, font(),
                   alignment() | Qt::AlignVCenter);
        return;
    }
    QList<PaperLine> lines = printedLines();
    // One line alone does not prove that the value is complete: a box that holds one line also
    // gets a single entry when the text wraps. Comparing the length sends that case on to the
    // wrapped branch, where it can get its ellipsis.
    if (lines.size() == 1 && lines.first().length == text().size()) {
        paintLines(painter, textArea(), lines, shownFont(), (alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter);
        return;
    }
    // Wrapped: the lines fill the box's height; on screen a value the box cannot hold ends in
    // an ellipsis (on paper its rest continues on the next sheet).
    if (!CaptureScope::active() && !overflowText().isEmpty()) {
        // There is a last line here: the text is not empty, breaking it gives at least one line,
        // and linesHeld is at least 1.
        PaperLine &last = lines.last();
        last.text = QFontMetrics(shownFont()).elidedText(last.text + QChar(0x2026), Qt::ElideRight, textArea().width());
    }
    const QRect area(textArea().left(), 0, textArea().width(), height() - 1);
    paintLines(painter, area, lines, shownFont(), (alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter);
}

// --- paper inputs ----------------------------------------------------------------------------

QString paperStyleSheet(const QColor &ink, const QColor &underline)
{
    // Both colours are written with their alpha. The :focus rules repeat the borderless look, so a
    // box does not change its padding, and with it its text position, when editing begins.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
               " color: %1; selection-background-color: #CBD5E1; selection-color: %1; }"
               "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
               "QLineEdit[sheetRole=\"paper\"], QLineEdit[sheetRole=\"paper\"]:focus {"
               " border-bottom: 1px solid %2; padding: 0 2px 1px 2px; }")
        .arg(ink.name(QColor::HexArgb), underline.name(QColor::HexArgb));
}

QWidget *paperInput(PrescriptionDraft *draft, const QString &captionText, Field field, const PaperInputStyle &style,
                    QWidget *parent)
{
    auto *input = new QWidget(parent);
    // With its width hint ignored, a long caption or value cannot widen the sheet; the width comes
    // from the stretch the surrounding layout gives the input.
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.spacing);
    // Started left to right, so the colon of a local-script caption stands next to its box on
    // the left-to-right sheet.
    row->addWidget(caption(QChar(0x200E) + captionText, style.captionFont, style.captionColor, input), 0,
                   Qt::AlignBottom);

    auto *box = new SheetField(input);
    // The sheetRole property is what the underline rule in paperStyleSheet matches, so a box
    // without it is drawn with no line under it.
    box->setObjectName(QStringLiteral("paper_") + fieldName(field));
    box->setProperty("sheetRole", QStringLiteral("paper"));
    box->setFont(style.boxFont);
    box->setAccessibleName(captionText);
    box->setMinimumWidth(24);
    bindField(draft, box, field);
    row->addWidget(box, 1, Qt::AlignBottom);
    return input;
}

SharedRow::SharedRow(PrescriptionDraft *draft, const QMargins &margins, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    // The two rows are nested in one column layout and stay for the widget's lifetime. Breaking
    // the row moves parts between them and creates no new layouts.
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(margins);
    m_lines->setSpacing(6);
    m_first = new QHBoxLayout;
    m_first->setSpacing(spacing);
    m_second = new QHBoxLayout;
    m_second->setSpacing(spacing);
    m_lines->addLayout(m_first);
    m_lines->addLayout(m_second);
    connect(draft, &PrescriptionDraft::fieldChanged, this, &SharedRow::share);
}

void SharedRow::addInput(QWidget *input, int share)
{
    // The -1 marks the part as an input. The whole row is then laid out again, with the plain
    // share as stretch until the next call to share() replaces it by a measured width.
    m_parts << Part{input, share, -1};
    arrange(m_broken);
}

void SharedRow::addSeparator(QWidget *separator, int space)
{
    // Parented before arrange runs, because arrange calls setVisible on it before it joins a
    // layout; a separator without a parent would open as a window of its own.
    separator->setParent(this);
    m_parts << Part{separator, 0, space};
    arrange(m_broken);
}

void SharedRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Breaking or joining the lines changes the row's height. Reacting to width alone avoids
    // measuring again for a resize that cannot alter the outcome.
    if (event->size().width() != event->oldSize().width())
        share();
}

// Empties both lines and fills them again from m_parts, which holds the order. For name, bar, age,
// bar, date the broken form is the name above and age, bar, date below: the first bar meets an
// empty second line and is hidden, the second is kept.
void SharedRow::arrange(bool broken)
{
    m_broken = broken;
    for (QHBoxLayout *line : {m_first, m_second})
        while (QLayoutItem *item = line->takeAt(0))
            delete item; // the widgets stay; only the layout's items go
    int firstInput = -1;
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const Part &part = m_parts[i];
        if (!part.isSeparator() && firstInput < 0)
            firstInput = int(i);
        QHBoxLayout *line = broken && firstInput >= 0 && i > firstInput ? m_second : m_first;
        if (!part.isSeparator()) {
            line->addWidget(part.widget, part.share);
            continue;
        }
        // The separator between the name above and the rest below is left out.
        const bool shown = !(broken && line == m_second && m_second->isEmpty());
        part.widget->setVisible(shown);
        if (!shown)
            continue;
        line->addSpacing(part.space);
        line->addWidget(part.widget, 0, Qt::AlignVCenter);
        line->addSpacing(part.space);
    }
}

// Adds the caption's hint, the box's text at its full font with 12 pixels more, and the gaps. A
// caption of 40, text of 100 and spacing of 6 need 40 + 112 + 6 = 158. Only widgets placed
// directly in the input's layout are measured, and an input without a layout needs 0.
int SharedRow::need(const QWidget *input) const
{
    const QLayout *inputRow = input->layout();
    if (!inputRow)
        return 0;
    int need = 0;
    for (int item = 0; item < inputRow->count(); ++item) {
        QWidget *w = inputRow->itemAt(item)->widget();
        if (auto *box = qobject_cast<QLineEdit *>(w)) {
            const QMargins text = box->textMargins();
            need += box->fontMetrics().horizontalAdvance(box->text()) + 12 + text.left() + text.right();
        } else if (w) {
            need += w->sizeHint().width();
        }
    }
    return need + (inputRow->count() - 1) * inputRow->spacing();
}

// Starts from the plain shares and then moves width from inputs with slack to those with a
// deficit. With 300 to share as 2 to 1, widths are 200 and 100; for needs of 120 and 150, slack is
// 80 and deficit 50, so 50 moves and both get 150.
void SharedRow::shareOut(const QList<int> &inputs, int available)
{
    const qsizetype count = inputs.size();
    if (count == 0 || available <= 0)
        return;
    int totalShares = 0;
    for (int i : inputs)
        totalShares += qMax(1, m_parts[i].share);
    QList<int> widths(count);
    QList<int> needs(count);
    int slack = 0;
    int deficit = 0;
    for (qsizetype k = 0; k < count; ++k) {
        widths[k] = available * qMax(1, m_parts[inputs[k]].share) / totalShares;
        needs[k] = need(m_parts[inputs[k]].widget);
        if (needs[k] > widths[k])
            deficit += needs[k] - widths[k];
        else
            slack += widths[k] - needs[k];
    }
    if (deficit > 0 && slack > 0) {
        // Room is taken from the inputs with room to spare, in proportion to what they spare.
        const int moved = qMin(deficit, slack);
        for (qsizetype k = 0; k < count; ++k) {
            if (needs[k] > widths[k])
                widths[k] += (needs[k] - widths[k]) * moved / deficit;
            else
                widths[k] -= (widths[k] - needs[k]) * moved / slack;
        }
    }
    for (qsizetype k = 0; k < count; ++k) {
        QWidget *input = m_parts[inputs[k]].widget;
        QHBoxLayout *line = m_first->indexOf(input) >= 0 ? m_first : m_second;
        // Widths are set as stretch factors, so the layout follows their ratio. The minimum of 1
        // keeps an input from having no claim beside its neighbours.
        line->setStretch(line->indexOf(input), qMax(1, widths[k]));
    }
}

namespace {
// Room to spare for each input: the line's layout gives an input its share only roughly
// (captions and units keep their own width), so values that need nearly the whole line would
// still be drawn a size smaller.
constexpr int kShareSlack = 24;
} // namespace

// Decides between one line and two from the values and the width alone, not from the present
// arrangement. Separators count even while hidden, so the answer does not swing back after a break
// has hidden one.
void SharedRow::share()
{
    const QMargins margins = m_lines->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    QList<int> inputs;
    int separators = 0; // the width the separators and their spaces take on one line
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const Part &part = m_parts[i];
        if (part.isSeparator())
            separators +=
                2 * part.space + qMax(part.widget->sizeHint().width(), part.widget->minimumWidth()) + 2 * m_spacing;
        else
            inputs << int(i);
    }
    if (inputs.isEmpty() || width <= 0)
        return;
    const int oneLine = width - int(inputs.size() - 1) * m_spacing - separators;
    int needed = 0;
    for (int i : inputs)
        needed += need(m_parts[i].widget) + kShareSlack;
    // Values that do not fit on one line at full size: the name above, the rest below.
    const bool broken = inputs.size() > 1 && needed > oneLine;
    if (broken != m_broken)
        arrange(broken);
    if (!broken) {
        shareOut(inputs, oneLine);
        return;
    }
    shareOut({inputs.first()}, width);
    const QList<int> rest = inputs.mid(1);
    int restSeparators = 0;
    // Counts just the separators that arrange left showing on the second line, so the one it
    // dropped takes no width from the inputs there.
    for (qsizetype i = inputs.first() + 1; i < m_parts.size(); ++i)
        if (m_parts[i].isSeparator() && m_parts[i].widget->isVisibleTo(this))
            restSeparators += 2 * m_parts[i].space
                              + qMax(m_parts[i].widget->sizeHint().width(), m_parts[i].widget->minimumWidth())
                              + 2 * m_spacing;
    shareOut(rest, width - int(rest.size() - 1) * m_spacing - restSeparators);
}

// --- dotted input ----------------------------------------------------------------------------

QWidget *dottedInput(PrescriptionDraft *draft, const QString &captionText, Field field, const QString &unit,
                     int availableWidth, const DottedInputStyle &style, QWidget *parent)
{
    auto *input = new QWidget(parent);
    auto *lines = new QVBoxLayout(input);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(style.spacing);
    auto *below = new QHBoxLayout;
    below->setSpacing(style.spacing);
    lines->addLayout(row);
    lines->addLayout(below);
    QLabel *captionLabel = label(captionText, style.captionFont, style.captionColor, input);
    row->addWidget(captionLabel, 0, Qt::AlignBottom);
    row->addWidget(new DottedLeader(style.leaderColor, input, style.leaderSpacing), 1, Qt::AlignBottom);

    auto *box = new SheetField(input);
    box->setObjectName(QStringLiteral("record_") + fieldName(field));
    box->setProperty("sheetRole", QStringLiteral("record"));
    box->setFixedSize(style.boxWidth, style.boxHeight);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(style.boxFont);
    box->setAccessibleName(captionText);
    bindField(draft, box, field);
    row->addWidget(box, 0, Qt::AlignBottom);
    QLabel *unitLabel = label(unit, style.unitFont, style.captionColor, input);
    unitLabel->setFixedWidth(style.unitWidth);
    row->addWidget(unitLabel, 0, Qt::AlignBottom);

    // A longer value than the usual few characters ("120/80") widens the box over the leader;
    // one too long for that (a diagnosis) gets a line of its own under the caption, the whole
    // width, so it prints whole instead of small or cut.
    const int widest = availableWidth - captionLabel->sizeHint().width() - style.unitWidth - 3 * style.spacing;
    const int narrowest = style.boxWidth;
    const int ownLine = availableWidth - style.unitWidth - style.spacing;
    // Captures pointers and numbers by value, since it runs long after this function and its style
    // argument are gone. With those limits and a box width of 40, text of 38 needs 50 and stays
    // beside the caption; text of 130 needs 142 and moves below.
    auto fit = [=](const QString &text) {
        const int needed = box->fontMetrics().horizontalAdvance(text) + 12;
        const bool wrap = needed > qMax(narrowest, widest) && ownLine > widest;
        QBoxLayout *home = wrap ? below : row;
        // Box and unit move together, and only when the line changes, so ordinary typing leaves
        // the layouts alone. Removing a widget from a layout that does not hold it has no effect,
        // which is why both can be cleared without asking where it was.
        if (home->indexOf(box) < 0) {
            row->removeWidget(box);
            row->removeWidget(unitLabel);
            below->removeWidget(box);
            below->removeWidget(unitLabel);
            home->addWidget(box, 0, Qt::AlignBottom);
            home->addWidget(unitLabel, 0, Qt::AlignBottom);
        }
        // The upper bound is raised to the box width because a long caption can make `widest`
        // smaller than that, and qBound needs its minimum not to exceed its maximum.
        box->setFixedWidth(wrap ? ownLine : qBound(narrowest, needed, qMax(narrowest, widest)));
    };
    QObject::connect(box, &QLineEdit::textChanged, box, fit);
    // Run once by hand, because text already in the box when the connection is made sends no
    // signal.
    fit(box->text());
    return input;
}

// --- note box --------------------------------------------------------------------------------

QPlainTextEdit *noteBox(PrescriptionDraft *draft, Field field, const QString &caption, const QFont &font,
                        QWidget *parent)
{
    // Its hint at the sheet's edge whatever the screen's direction; a Pashto note at the right.
    auto *box = new TextBox(parent, TextBox::Paragraphs::FollowScript);
    box->setObjectName(QStringLiteral("record_") + fieldName(field));
    box->setAccessibleName(caption);
    box->setFont(font);
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->viewport()->setAutoFillBackground(false);
    box->document()->setDocumentMargin(2);
    bindField(draft, box, field);
    return box;
}

// --- records column --------------------------------------------------------------------------

QWidget *recordsColumn(PrescriptionDraft *draft, bool empty, int width, const RecordsColumnStyle &style,
                       QWidget *parent)
{
    auto *columnWidget = new QWidget(parent);
    columnWidget->setObjectName(QStringLiteral("leftColumn"));
    columnWidget->setFixedWidth(width);
    // An empty column keeps the fixed width, so the neighbouring area stays in place, but creates
    // no boxes and binds no fields.
    if (empty)
        return columnWidget;

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, style.top, 0, 0);
    column->setSpacing(0);
    QFont underlined = style.headingFont;
    underlined.setUnderline(true);
    auto heading = [&](const QString &text, const QFont &font) {
        column->addWidget(label(text, font, style.headingColor, columnWidget));
        column->addSpacing(style.headingGap);
    };

    const QString complaintCaption = QStringLiteral("Chief Complaint");
    heading(complaintCaption, underlined);
    auto *complaint = new SheetField(columnWidget);
    complaint->setObjectName(QStringLiteral("record_complaint"));
    complaint->setFont(style.boxFont);
    // Over the sheet's own colour for its boxes.
    const QString boxColor = QStringLiteral("color: %1;").arg(style.boxColor.name(QColor::HexArgb));
    complaint->setStyleSheet(boxColor);
    complaint->setTextMargins(style.boxMargins);
    complaint->setAccessibleName(complaintCaption);
    bindField(draft, complaint, Field::Complaint);
    column->addWidget(complaint);
    column->addSpacing(style.groupGap);

    heading(QStringLiteral("Clinical Records"), underlined);
    struct Reading {
        const char *caption;
        Field field;
    };
    static constexpr Reading kReadings[] = {
        {"Bp:", Field::Bp}, {"PR:", Field::Br}, {"RR:", Field::Rr}, {"T:", Field::Temperature}};
    for (const Reading &r : kReadings) {
        // Comparing addresses finds the first reading, so the gap stands between readings and not
        // above the first.
        if (&r != kReadings)
            column->addSpacing(style.readingGap);
        column->addWidget(
            dottedInput(draft, QString::fromLatin1(r.caption), r.field, QString(), width, style.reading, columnWidget));
    }
    column->addSpacing(style.readingsEndGap);

    const QString othersCaption = QStringLiteral("Others:");
    heading(othersCaption, style.headingFont);
    QPlainTextEdit *others = noteBox(draft, Field::Diagnosis, othersCaption, style.boxFont, columnWidget);
    const QMargins &m = style.boxMargins;
    // Style sheets list padding as top, right, bottom, left, while QMargins is built from left
    // first. Margins of left 4, top 2, right 6, bottom 3 become "2px 6px 3px 4px".
    others->setStyleSheet(
        boxColor
        + QStringLiteral(" padding: %1px %2px %3px %4px;").arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left()));
    // The height hint is ignored, so the stretch below gives this box whatever the column has
    // left, and a long note cannot push the column taller.
    others->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(others, 1);
    return columnWidget;
}

} // namespace sheet
} // namespace kavoru::ui
