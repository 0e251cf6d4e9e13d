/*
 * Supplies the parts a prescription sheet is assembled from: fonts, labels and rules, input boxes,
 * the medicine table and the white page itself. Text for paper follows one path: breakLines turns
 * a string into lines that remember their offsets, and paintLines draws them for both SheetField
 * and PaperText. A shared capture counter tells boxes and the add control to leave out cursor and
 * hover. RxArea holds the medicine lines and reports the height free for them, a figure that can
 * be set against naturalHeight of a line at linesWidth. Table head and table lines use the same
 * shares and spacing, which is what keeps their columns aligned.
 */
#include "prescription/kit/sheet_kit.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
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

// How many CaptureScope objects are alive. A count lets scopes nest, and drawing is treated as a
// capture while it is above 0.
int captureDepth = 0;

// Works on a copy of the widget's palette so its other roles survive. Both text roles get the
// colour, since labels draw with WindowText and text inputs with Text.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

// Names no family, so the application's default font is used. The size is in pixels because the
// sheet has a fixed pixel size, and a size in points would change with the screen's resolution.
QFont latinFont(int pixelSize, QFont::Weight weight, bool italic)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// Differs from latinFont in naming a family. kLocalFontFamily is read as Latin-1, so the constant
// has to stay within those characters.
QFont localFont(int pixelSize, QFont::Weight weight, bool italic)
{
    QFont f(QString::fromLatin1(kLocalFontFamily));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// The colour goes into both palette and style sheet. Setting another style sheet on the result
// replaces this one whole, colour included, so callers such as timeBox state the colour again.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    setTextColor(l, color);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel *caption(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new ElidedLabel(parent);
    l->setText(text);
    l->setFont(font);
    setTextColor(l, color);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Never narrower than one letter and the ellipsis.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("W…")));
    return l;
}

QLabel *icon(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // The pixmap is made at kIconRatio, while the label is fixed to `size`, so the layout reserves
    // the same square whatever that ratio is.
    l->setPixmap(iconPixmap(name, color, size, kIconRatio));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

// Fixes just the thickness, in whole pixels; the length comes from the layout. FineRule takes
// fractions of a pixel.
QFrame *rule(Qt::Orientation orientation, int thickness, const QColor &color, QWidget *parent)
{
    auto *r = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        r->setFixedHeight(thickness);
    else
        r->setFixedWidth(thickness);
    r->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name(QColor::HexArgb)));
    return r;
}

FineRule::FineRule(const QColor &color, QWidget *parent, Qt::Orientation orientation, qreal thickness)
    : QWidget(parent)
    , m_color(color)
    , m_orientation(orientation)
    , m_thickness(thickness)
{
    // A widget's size is in whole pixels, so the thickness is rounded up to hold the stripe: 0.5
    // gives a widget 1 high, 1.5 one that is 2 high.
    const int across = int(std::ceil(thickness));
    if (orientation == Qt::Horizontal) {
        setFixedHeight(across);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(across);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

// Centres the exact thickness inside the rounded widget. A 0.5 line in a widget 1 high starts at
// 0.25, and a 1.5 line in one 2 high also starts at 0.25.
void FineRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_orientation == Qt::Horizontal)
        painter.fillRect(QRectF(0, (height() - m_thickness) / 2, width(), m_thickness), m_color);
    else
        painter.fillRect(QRectF((width() - m_thickness) / 2, 0, m_thickness, height()), m_color);
}

QWidget *fineRule(Qt::Orientation orientation, qreal thickness, const QColor &color, QWidget *parent,
                  int length)
{
    auto *r = new FineRule(color, parent, orientation, thickness);
    // A length applies to vertical rules alone, where it overrides the expanding policy. With 0,
    // or for a horizontal rule, the rule grows with its layout.
    if (orientation == Qt::Vertical && length > 0)
        r->setFixedHeight(length);
    return r;
}

QWidget *shareCell(int share, QWidget *parent)
{
    auto *w = new QWidget(parent);
    // Ignoring the width hint makes the column's width depend on its share and not on its content.
    // Otherwise a long drug name would widen its own line's column and break the alignment with
    // the head.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(share);
    w->setSizePolicy(policy);
    return w;
}

QLabel *centredCell(const QString &text, const QFont &font, const QColor &color, int share,
                    QWidget *parent)
{
    QLabel *l = label(text, font, color, parent);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(share);
    // A fresh policy starts without height-for-width. Wrapped text has to report its height at the
    // real width, as linesCapacity and naturalHeight ask for it.
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    // Absolute alignment keeps the placing from being mirrored when the layout direction is right
    // to left.
    l->setAlignment(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

// --- doctor's names ------------------------------------------------------------------------

DoctorNames doctorNames(const DoctorNamesStyle &style, QWidget *parent)
{
    DoctorNames names = doctorNameLabels(style, parent);
    auto column = [](QLabel *top, QLabel *bottom, int spacing) {
        auto *c = new QVBoxLayout;
        c->setSpacing(spacing);
        c->addStretch();
        c->addWidget(top);
        c->addWidget(bottom);
        c->addStretch();
        return c;
    };
    names.english = column(names.nameEn, names.specialtyEn, style.englishSpacing);
    names.local = column(names.nameLocal, names.specialtyLocal, style.localSpacing);
    return names;
}

// Creates the four labels empty; DoctorNames::show fills them. English labels stand at the left
// and local ones at the right, by absolute alignment, so the sides do not swap with the layout
// direction.
DoctorNames doctorNameLabels(const DoctorNamesStyle &style, QWidget *parent)
{
    auto make = [&](const QFont &f, const QColor &color, bool isName, const char *name) {
        // Names follow elideNames alone. Specialties are elided when asked for, and also along
        // with the names unless they are to wrap: with elideNames and wrapSpecialties set and
        // elideSpecialties off, names are cut and specialties wrap in a plain label.
        const bool elided = isName ? style.elideNames
                                   : style.elideSpecialties || (style.elideNames && !style.wrapSpecialties);
        QLabel *l = elided ? caption(QString(), f, color, parent) : label(QString(), f, color, parent);
        l->setObjectName(QString::fromLatin1(name));
        // Replaces the policy from the label helpers so that a long name does not set the header's
        // width; the text has to live with the room its layout gives it.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (!isName && style.wrapSpecialties)
            l->setWordWrap(true);
        return l;
    };
    DoctorNames names;
    names.nameEn = make(style.nameEn, style.nameColor, true, "nameEn");
    names.specialtyEn = make(style.specialtyEn, style.specialtyColor, false, "specialtyEn");
    names.nameLocal = make(style.nameLocal, style.nameColor, true, "nameLocal");
    names.specialtyLocal = make(style.specialtyLocal, style.specialtyColor, false, "specialtyLocal");
    for (QLabel *l : {names.nameEn, names.specialtyEn})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *l : {names.nameLocal, names.specialtyLocal})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    return names;
}

// Needs all four labels to exist, as they do in a result of doctorNameLabels. It is const because
// the struct holds pointers: the labels change, the struct does not.
void DoctorNames::show(const HeaderValues &header) const
{
    nameEn->setText(header.nameEn);
    specialtyEn->setText(header.specialtyEn);
    nameLocal->setText(header.nameLocal);
    specialtyLocal->setText(header.specialtyLocal);
}

// --- contact footer --------------------------------------------------------------------------

ContactFooter contactFooter(const QFont &phoneFont, const QFont &addressFont, const QColor &color,
                            QWidget *parent)
{
    ContactFooter footer;
    footer.widget = new QWidget(parent);
    footer.widget->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    footer.phone = caption(QString(), phoneFont, color, footer.widget);
    footer.phone->setObjectName(QStringLiteral("phone"));
    footer.phone->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    footer.address = caption(QString(), addressFont, color, footer.widget);
    footer.address->setObjectName(QStringLiteral("addressLocal"));
    footer.address->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *l : {footer.phone, footer.address}) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(l, 1);
    }
    return footer;
}

void ContactFooter::show(const HeaderValues &header) const
{
    phone->setText(QStringLiteral("Phone: ") + header.phone);
    // The address is local text joined to an English prefix on a single line, so it passes through
    // isolateRightToLeft before the two are put together.
    address->setText(QStringLiteral("Address: ") + i18n::isolateRightToLeft(header.addressLocal));
}

// --- dotted leader ---------------------------------------------------------------------------

DottedLeader::DottedLeader(const QColor &color, QWidget *parent, qreal letterSpacing)
    : QWidget(parent)
    , m_color(color)
    , m_letterSpacing(letterSpacing)
{
    // The width hint is ignored, so the leader takes what its neighbours leave and gives way when
    // a box in dottedInput widens.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(16);
}

void DottedLeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The row of dots is a fixed 160 long whatever the widget's width, so clipping does the
    // fitting. A leader wider than those dots would end early at the right.
    painter.setClipRect(rect());
    QFont font = latinFont(12);
    // A spacing of 0 or less leaves the font's own distance between dots.
    if (m_letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    painter.setFont(font);
    painter.setPen(m_color);
    static const QString dots(160, QLatin1Char('.'));
    painter.drawText(rect(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, dots);
}

// --- one-line box ----------------------------------------------------------------------------

CaptureScope::CaptureScope() { ++captureDepth; }
// Lowers the count by the one its constructor added, so leaving an inner scope does not end the
// capture an outer scope still holds.
CaptureScope::~CaptureScope() { --captureDepth; }
bool CaptureScope::active() { return captureDepth > 0; }

SheetField::SheetField(QWidget *parent)
    : QLineEdit(parent)
{
}

// Adding 4 before dividing by 5 rounds up: 16 gives 52 / 5 = 10, while 12 gives 40 / 5 = 8, the
// point where the fixed minimum takes over.
int SheetField::floorPixelSize(int pixelSize)
{
    // About 60 % of the box's size, never below 8 pixels (6 points on paper).
    return qMax(8, (pixelSize * 3 + 4) / 5);
}

// Shared by measuring and painting. Changing the insets here moves the width at which values
// shrink and wrap, together with the place where they are drawn.
QRect SheetField::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    area = area.marginsRemoved(textMargins());
    // The line edit's own horizontal margin.
    return area.adjusted(2, 0, -2, 0);
}

// Tries the full size first and stops at the first size that fits, so the result is the largest
// one within the limits. For a 16 pixel font the search runs from 16 down to 10.
QFont SheetField::shownFont() const
{
    QFont f = font();
    const QString value = text();
    if (value.isEmpty())
        return f;
    const int available = textArea().width();
    // A font given in points has no pixel size of its own; QFontInfo then supplies the resolved
    // one, so the steps below can count in pixels.
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    const int floor = floorPixelSize(size);
    while (size > floor && QFontMetrics(f).horizontalAdvance(value) > available) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}

// An empty value gives no lines at all, whereas breakLines on an empty string would give one blank
// line. shownText checks for this case before it takes the last line.
QList<PaperLine> SheetField::valueLines() const
{
    const QString value = text();
    if (value.isEmpty())
        return {};
    const QFont f = shownFont();
    const int width = textArea().width();
    if (QFontMetrics(f).horizontalAdvance(value) <= width)
        return {PaperLine{value, 0, int(value.size()), value.isRightToLeft()}};
    return breakLines(value, f, width);
}

// Uses the spacing of the shrunk font, so a value that had to shrink also gains lines: 40 high at
// a spacing of 12 holds 39 / 12 = 3.
int SheetField::linesHeld() const
{
    // The lines may use the box's whole height, not only its text row.
    const int height = rect().height() - 1;
    return qMax(1, height / QFontMetrics(shownFont()).lineSpacing());
}

QList<PaperLine> SheetField::printedLines() const
{
    return valueLines().mid(0, linesHeld());
}

// Cuts from the original text by offset instead of joining the remaining lines, so the line breaks
// that wrapping put in do not get into the rest. When all lines are held the result is empty.
QString SheetField::overflowText() const
{
    const QList<PaperLine> lines = valueLines();
    const int held = linesHeld();
    return lines.size() > held ? text().mid(lines[held].start).trimmed() : QString();
}

QString SheetField::shownText() const
{
    QList<PaperLine> lines = printedLines();
    if (!lines.isEmpty() && !overflowText().isEmpty()) {
        PaperLine &last = lines.last();
        // Adding the mark first makes sure it appears even where the last line would have fitted
        // without it, since its width says nothing about the lines dropped after it.
        last.text = QFontMetrics(shownFont()).elidedText(last.text + QChar(0x2026), Qt::ElideRight,
                                                         textArea().width());
    }
    return joinLines(lines);
}

// The base class runs first, so its own handling of the lost focus is finished before the cursor
// moves.
void SheetField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Back to the start, so a later edit does not open scrolled to where the typing ended.
    setCursorPosition(0);
}

void SheetField::paintEvent(QPaintEvent *event)
{
    // Focus alone hands painting to QLineEdit. During a capture the box is drawn like the
    // unfocused ones, from its first character and without a cursor.
    if (hasFocus() && !CaptureScope::active()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The frame and background are still drawn by the style, because this path does not call the
    // base class, which would have done so.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const bool empty = text().isEmpty();
    QColor color = palette().color(empty ? QPalette::PlaceholderText : QPalette::Text);
    painter.setPen(color);
    if (empty) {
        const QString hint = placeholderText();
        if (hint.isEmpty())
            return;
        const QString shown = QFontMetrics(font()).elidedText(hint, Qt::ElideRight, textArea().width());
        paintLines(painter, textArea(), {PaperLine{shown, 0, int(shown.size()), hint.isRightToLeft()}},
                   font(), alignment() | Qt::AlignVCenter);
        return;
    }
    QList<PaperLine> lines = printedLines();
    // Tells a whole value from a wrapped one of which the box holds a single line. Both have one
    // entry, but the wrapped piece is shorter than the text.
    if (lines.size() == 1 && lines.first().length == text().size()) {
        paintLines(painter, textArea(), lines, shownFont(), (alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter);
        return;
    }
    // Wrapped: the lines fill the box's height; on screen a value the box cannot hold ends in
    // an ellipsis (on paper its rest continues on the next sheet).
    if (!CaptureScope::active() && !overflowText().isEmpty()) {
        PaperLine &last = lines.last();
        last.text = QFontMetrics(shownFont()).elidedText(last.text + QChar(0x2026), Qt::ElideRight,
                                                         textArea().width());
    }
    // Wrapped lines get the full height less one pixel, as linesHeld assumes, while the width
    // remains that of the text area the lines were broken for.
    const QRect area(textArea().left(), 0, textArea().width(), height() - 1);
    paintLines(painter, area, lines, shownFont(), (alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter);
}

// --- printed lines ---------------------------------------------------------------------------

QList<PaperLine> breakLines(const QString &text, const QFont &font, int width)
{
    QList<PaperLine> lines;
    // A floor for the wrapping width, so a box with a tiny or negative text width still passes a
    // usable one to the layout.
    width = qMax(8, width);
    int paragraphStart = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        const bool rightToLeft = paragraph.isRightToLeft();
        // A blank paragraph keeps its place as an empty line, so the gap a writer left between two
        // paragraphs is printed too.
        if (paragraph.trimmed().isEmpty()) {
            lines << PaperLine{QString(), paragraphStart, int(paragraph.size()), rightToLeft};
        } else {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            // Breaks between words where it can and inside a word where it must, so one long word
            // cannot run past the width.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Setting the width is what lays the line out; its start and length mean nothing
                // before that, so this has to come ahead of reading them.
                line.setLineWidth(width);
                const QString part = paragraph.mid(line.textStart(), line.textLength());
                // The text loses its outer spaces, but the length still counts them. Start and
                // length therefore describe the source text, which overflowText and the test for a
                // whole value depend on.
                lines << PaperLine{part.trimmed(), paragraphStart + line.textStart(), line.textLength(),
                                   rightToLeft};
            }
            layout.endLayout();
        }
        // The extra 1 stands for the line break that split() removed; without it the offsets would
        // fall one further behind with every paragraph.
        paragraphStart += int(paragraph.size()) + 1;
    }
    return lines;
}

// Puts a line break between entries, including places where the text was merely wrapped, so the
// result shows the lines as drawn and is not the original value.
QString joinLines(const QList<PaperLine> &lines)
{
    QStringList texts;
    for (const PaperLine &line : lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

// Places the lines as one block and draws them one by one. The pen is the caller's; the font set
// here is undone at the end by restore(). The lines are not clipped or shortened, so the caller
// has to pass what fits.
void paintLines(QPainter &painter, const QRect &area, const QList<PaperLine> &lines, const QFont &font,
                Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int spacing = metrics.lineSpacing();
    const int blockHeight = int(lines.size()) * spacing;
    int y = area.top();
    if (alignment & Qt::AlignVCenter)
        y = area.top() + (area.height() - blockHeight) / 2;
    else if (alignment & Qt::AlignBottom)
        y = area.bottom() + 1 - blockHeight;
    Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    for (const PaperLine &line : lines) {
        Qt::Alignment h = horizontal;
        // As a line edit does: a right-to-left line that is not centred stands at the right.
        if (h & Qt::AlignHCenter)
            h = Qt::AlignHCenter;
        else if (line.rightToLeft)
            h = Qt::AlignRight;
        else if (h & (Qt::AlignRight | Qt::AlignTrailing))
            h = Qt::AlignRight;
        else
            h = Qt::AlignLeft;
        painter.drawText(QRect(area.left(), y, area.width(), spacing),
                         int(Qt::AlignAbsolute | h | Qt::AlignVCenter) | Qt::TextSingleLine
                             | (line.rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight),
                         line.text);
        y += spacing;
    }
    painter.restore();
}

// Takes lines that are already broken and keeps them as they are; resizing the widget does not
// wrap them again, so they must have been broken for the width it will have.
PaperText::PaperText(const QList<PaperLine> &lines, const QFont &font, const QColor &color,
                     Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
    , m_color(color)
    , m_alignment(alignment)
{
    setObjectName(QStringLiteral("paperText"));
    setFont(font);
    // Mouse events pass through to what lies beneath, so the text does not swallow a click or
    // double click meant for the widget under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// As wide as the widest line and as high as the lines at the font's spacing, the same spacing
// paintLines uses. No lines give 0 by 0.
QSize PaperText::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    for (const PaperLine &line : m_lines)
        width = qMax(width, metrics.horizontalAdvance(line.text));
    return {width, int(m_lines.size()) * metrics.lineSpacing()};
}

void PaperText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    paintLines(painter, rect(), m_lines, font(), m_alignment);
}

// --- paper inputs ----------------------------------------------------------------------------

QString paperStyleSheet(const QColor &ink, const QColor &underline)
{
    // Passing both colours in one call fills the places in a single step, with the ink used twice:
    // for the text and for the text while selected.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
               " color: %1; selection-background-color: #CBD5E1; selection-color: %1; }"
               "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
               "QLineEdit[sheetRole=\"paper\"], QLineEdit[sheetRole=\"paper\"]:focus {"
               " border-bottom: 1px solid %2; padding: 0 2px 1px 2px; }")
        .arg(ink.name(QColor::HexArgb), underline.name(QColor::HexArgb));
}

QWidget *paperInput(PrescriptionDraft *draft, const QString &captionText, Field field,
                    const PaperInputStyle &style, QWidget *parent)
{
    auto *input = new QWidget(parent);
    // Lets the row that holds the input decide its width by stretch, so a long caption cannot
    // claim more than its part.
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.spacing);
    // Started left to right, so the colon of a local-script caption stands next to its box on
    // the left-to-right sheet.
    row->addWidget(caption(QChar(0x200E) + captionText, style.captionFont, style.captionColor, input), 0,
                   Qt::AlignBottom);

    auto *box = new SheetField(input);
    box->setObjectName(QStringLiteral("paper_") + fieldName(field));
    box->setProperty("sheetRole", QStringLiteral("paper"));
    box->setFont(style.boxFont);
    box->setAccessibleName(captionText);
    box->setMinimumWidth(24);
    bindField(draft, box, field);
    // With stretch 1 the box takes what the caption leaves. Caption and box sit directly in this
    // layout, which is where SharedRow::share looks for them when measuring.
    row->addWidget(box, 1, Qt::AlignBottom);
    return input;
}

// Listens to the draft instead of to single boxes, so one connection covers a change to whichever
// field, including fields shown elsewhere on the sheet.
SharedRow::SharedRow(PrescriptionDraft *draft, const QMargins &margins, int spacing, QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(margins);
    m_row->setSpacing(spacing);
    connect(draft, &PrescriptionDraft::fieldChanged, this, &SharedRow::share);
}

void SharedRow::addInput(QWidget *input, int share)
{
    // The two lists run in parallel: entry i of m_shares belongs to entry i of m_inputs, so they
    // must grow together. The shares are later added up and divided by, so their sum has to be
    // above 0.
    m_inputs << input;
    m_shares << share;
    m_row->addWidget(input, share);
}

void SharedRow::addSeparator(QWidget *separator, int space)
{
    m_row->addSpacing(space);
    m_row->addWidget(separator, 0, Qt::AlignVCenter);
    m_row->addSpacing(space);
    // The width is read once, at this call, so a separator needs its final size before it is
    // added. A bar 1 wide with space 8 in a row with spacing 10 counts 16 + 1 + 20 = 37.
    m_separators += 2 * space + qMax(separator->sizeHint().width(), separator->minimumWidth())
                    + 2 * m_row->spacing();
}

void SharedRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone cannot alter how the width is shared, so it is passed over.
    if (event->size().width() != event->oldSize().width())
        share();
}

// Gives inputs their plain shares, then shifts spare width to those that lack it. With 370 shared
// as 3 to 2, widths start at 222 and 148; needs of 250 and 100 mean a deficit of 28 and slack of
// 48, so 28 moves and the result is 250 and 120.
void SharedRow::share()
{
    const int count = int(m_inputs.size());
    const QMargins margins = m_row->contentsMargins();
    const int available = width() - margins.left() - margins.right() - (count - 1) * m_row->spacing()
                          - m_separators;
    // Before inputs are added, or while the widget is narrower than its margins and separators,
    // there is nothing to divide; this also comes ahead of the division by the total.
    if (count == 0 || available <= 0)
        return;
    int totalShares = 0;
    for (int share : m_shares)
        totalShares += share;
    QList<int> widths(count);
    QList<int> needs(count);
    int slack = 0;
    int deficit = 0;
    for (int i = 0; i < count; ++i) {
        widths[i] = available * m_shares[i] / totalShares;
        int need = 0;
        const QLayout *inputRow = m_inputs[i]->layout();
        for (int item = 0; inputRow && item < inputRow->count(); ++item) {
            QWidget *w = inputRow->itemAt(item)->widget();
            if (auto *box = qobject_cast<QLineEdit *>(w)) {
                const QMargins text = box->textMargins();
                // Measured at the box's full font, not the shrunk one, because the aim is a width
                // at which no shrinking is needed.
                need += box->fontMetrics().horizontalAdvance(box->text()) + 12 + text.left() + text.right();
            } else if (w) {
                need += w->sizeHint().width();
            }
        }
        // An input without a layout keeps its need at 0 from the list's start value, so its whole
        // width counts as room to spare.
        if (inputRow)
            needs[i] = need + (inputRow->count() - 1) * inputRow->spacing();
        if (needs[i] > widths[i])
            deficit += needs[i] - widths[i];
        else
            slack += widths[i] - needs[i];
    }
    if (deficit > 0 && slack > 0) {
        // Room is taken from the inputs with room to spare, in proportion to what they spare.
        const int moved = qMin(deficit, slack);
        for (int i = 0; i < count; ++i) {
            if (needs[i] > widths[i])
                widths[i] += (needs[i] - widths[i]) * moved / deficit;
            else
                widths[i] -= (widths[i] - needs[i]) * moved / slack;
        }
    }
    for (int i = 0; i < count; ++i)
        m_row->setStretch(m_row->indexOf(m_inputs[i]), qMax(1, widths[i]));
}

// --- dotted input ----------------------------------------------------------------------------

QWidget *dottedInput(PrescriptionDraft *draft, const QString &captionText,
                     Field field, const QString &unit, int availableWidth,
                     const DottedInputStyle &style, QWidget *parent)
{
    auto *input = new QWidget(parent);
    auto *lines = new QVBoxLayout(input);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(style.spacing);
    // Stays empty until a value is too long for the first line; then `fit` moves box and unit
    // here.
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
    const int widest = availableWidth - captionLabel->sizeHint().width() - style.unitWidth
                       - 3 * style.spacing;
    const int narrowest = style.boxWidth;
    const int ownLine = availableWidth - style.unitWidth - style.spacing;
    auto fit = [=](const QString &text) {
        const int needed = box->fontMetrics().horizontalAdvance(text) + 12;
        // Wrapping requires that the own line is the wider of the two. With a limit of 100 beside
        // the caption and 130 below, a need of 90 stays, while 110 moves down and gets the full
        // 130.
        const bool wrap = needed > qMax(narrowest, widest) && ownLine > widest;
        QBoxLayout *home = wrap ? below : row;
        // Acts just when the box is not yet on the line it belongs to. Box and unit are re-added
        // in this order, so the unit still follows the box.
        if (home->indexOf(box) < 0) {
            row->removeWidget(box);
            row->removeWidget(unitLabel);
            below->removeWidget(box);
            below->removeWidget(unitLabel);
            home->addWidget(box, 0, Qt::AlignBottom);
            home->addWidget(unitLabel, 0, Qt::AlignBottom);
        }
        box->setFixedWidth(wrap ? ownLine : qBound(narrowest, needed, qMax(narrowest, widest)));
    };
    // The box is also the context object, so the connection ends with it and the captured pointers
    // are not used after the box is gone.
    QObject::connect(box, &QLineEdit::textChanged, box, fit);
    fit(box->text());
    return input;
}

// --- note box --------------------------------------------------------------------------------

QPlainTextEdit *noteBox(PrescriptionDraft *draft, Field field, const QString &caption,
                        const QFont &font, QWidget *parent)
{
    // Its hint at the sheet's edge whatever the screen's direction; a Pashto note at the right.
    auto *box = new TextBox(parent, TextBox::Paragraphs::FollowScript);
    box->setObjectName(QStringLiteral("record_") + fieldName(field));
    box->setAccessibleName(caption);
    box->setFont(font);
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves the viewport unfilled so the sheet shows through behind the note.
    box->viewport()->setAutoFillBackground(false);
    box->document()->setDocumentMargin(2);
    bindField(draft, box, field);
    return box;
}

// --- records column --------------------------------------------------------------------------

QWidget *recordsColumn(PrescriptionDraft *draft, bool empty, int width,
                       const RecordsColumnStyle &style, QWidget *parent)
{
    auto *columnWidget = new QWidget(parent);
    columnWidget->setObjectName(QStringLiteral("leftColumn"));
    columnWidget->setFixedWidth(width);
    // Returns before a layout or box exists, so the continuation column takes its width but edits
    // nothing.
    if (empty)
        return columnWidget;

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, style.top, 0, 0);
    column->setSpacing(0);
    QFont underlined = style.headingFont;
    underlined.setUnderline(true);
    // Captures by reference, which holds because it is called only while this function runs.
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
    // Text margins, unlike padding in the style sheet, are part of what SheetField subtracts in
    // textArea, so shrinking and wrapping take them into account.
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
        if (&r != kReadings)
            column->addSpacing(style.readingGap);
        // The column has no side margins, so its full width is what a reading has to share between
        // caption, leader, box and unit.
        column->addWidget(dottedInput(draft, QString::fromLatin1(r.caption), r.field,
                                      QString(), width, style.reading, columnWidget));
    }
    column->addSpacing(style.readingsEndGap);

    const QString othersCaption = QStringLiteral("Others:");
    heading(othersCaption, style.headingFont);
    QPlainTextEdit *others = noteBox(draft, Field::Diagnosis, othersCaption, style.boxFont,
                                     columnWidget);
    const QMargins &m = style.boxMargins;
    // Padding runs clockwise from the top, which is why the margins are not passed in QMargins
    // order: left 5, top 1, right 7, bottom 2 is written as "1px 7px 2px 5px".
    others->setStyleSheet(boxColor + QStringLiteral(" padding: %1px %2px %3px %4px;")
                                         .arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left()));
    // Gives the box no height claim of its own; with stretch 1 it fills the column down to its
    // end.
    others->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(others, 1);
    return columnWidget;
}

QWidget *rxTableHead(const QList<TableColumn> &columns, const TableHeadStyle &style, QWidget *parent)
{
    auto *head = new QWidget(parent);
    head->setObjectName(QStringLiteral("rxHead"));
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(style.markGap);
    QLabel *mark = label(QStringLiteral("Rx"), style.markFont, style.color, head);
    mark->setAlignment(Qt::AlignCenter);
    headColumn->addWidget(mark);
    auto *titles = new QHBoxLayout;
    titles->setSpacing(style.cellSpacing);
    for (const TableColumn &c : columns) {
        QLabel *title = centredCell(c.title, style.titleFont, style.color, c.share, head);
        // The first title is found by address and moved to the left, over the names that start
        // there. The list is const and outlives the loop, so the addresses can be compared.
        if (&c == &columns.first())
            title->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        // The share is passed to the layout as well as to the cell, and table lines do the same,
        // so head and body divide their width alike.
        titles->addWidget(title, c.share);
    }
    headColumn->addLayout(titles);
    return head;
}

// --- add control -----------------------------------------------------------------------------

AddControl::AddControl(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setObjectName(QStringLiteral("addMedicineControl"));
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // A click on the control does not take the keyboard focus, so the box being edited keeps it.
    setFocusPolicy(Qt::NoFocus);
    // Without this attribute the hover events that event() waits for would not be sent.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AddControl::setInnerMargins(int horizontal, int vertical)
{
    m_padding = horizontal;
    m_vertical = vertical;
    // The margins are part of sizeHint, so the layout has to be told that the hint has changed.
    updateGeometry();
}

QSize AddControl::sizeHint() const
{
    return {m_padding + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + m_padding,
            qMax(kIcon, fontMetrics().height()) + 2 * m_vertical};
}

bool AddControl::event(QEvent *event)
{
    // Only asks for a repaint; whether the highlight is drawn is decided in paintEvent. The event
    // then goes on to the base class, which still handles clicks.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void AddControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Draws at the hint's size from the top left even if the layout gave more room, so the
    // highlight hugs icon and text. In a smaller widget the size is cut to what is there.
    const QSize size = sizeHint().boundedTo(this->size());
    // A capture taken while the pointer rests on the control leaves the highlight out.
    if (underMouse() && !CaptureScope::active()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_hover);
        painter.drawRoundedRect(QRect(QPoint(0, 0), size), m_radius, m_radius);
    }
    const int y = (size.height() - kIcon) / 2;
    painter.drawPixmap(QRect(m_padding, y, kIcon, kIcon),
                       iconPixmap(QStringLiteral("add"), m_color, kIcon, kIconRatio));
    painter.setPen(m_color);
    const QRect textRect(m_padding + kIcon + kGap, 0, size.width() - m_padding - kIcon - kGap, size.height());
    painter.drawText(textRect,
                     Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine
                         | Qt::TextForceLeftToRight,
                     text());
}

// --- medicine line ---------------------------------------------------------------------------

MedicineItem::MedicineItem(int index, PrescriptionDraft *draft, QWidget *parent)
    : QFrame(parent)
    , m_index(index)
    , m_draft(draft)
{
    setObjectName(QStringLiteral("medicineLine"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MedicineItem::mouseDoubleClickEvent(QMouseEvent *)
{
    // Removes the line at once, without asking. If the lines are rebuilt in answer, clearLines
    // deletes this item later and not on the spot, so it still exists while this handler returns.
    m_draft->removeLine(m_index);
}

QLabel *lineNumber(int index, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *number = label(QStringLiteral("%1. ").arg(index + 1), font, color, parent);
    number->setObjectName(QStringLiteral("lineNumber"));
    number->setFixedWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("00. ")));
    number->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
    return number;
}

QWidget *timeBox(const QString &captionText, const QString &count, const TimeBoxStyle &style,
                 QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("timeBox"));
    box->setFixedWidth(style.width);
    // The selector names the box itself. QLabel is a QFrame too, so a rule without the name would
    // also put the border around the two labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#timeBox { border: 1px solid %1; border-radius: 4px; background: white; }")
                           .arg(style.border.name()));
    auto *column = new QVBoxLayout(box);
    // One pixel at the top and sides keeps the caption's coloured band from covering the border.
    column->setContentsMargins(1, 1, 1, 2);
    column->setSpacing(1);
    QLabel *captionLabel = label(captionText, style.captionFont, style.captionColor, box);
    captionLabel->setObjectName(QStringLiteral("timeCaption"));
    captionLabel->setAlignment(Qt::AlignCenter);
    // Replaces the sheet that label() set, so the text colour is given again beside the
    // background.
    captionLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; border: none;")
                                    .arg(style.captionColor.name(), style.captionBackground.name()));
    QLabel *countLabel = label(count, style.countFont, style.countColor, box);
    countLabel->setObjectName(QStringLiteral("timeCount"));
    countLabel->setAlignment(Qt::AlignCenter);
    countLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                  .arg(style.countColor.name()));
    column->addWidget(captionLabel);
    column->addWidget(countLabel);
    return box;
}

// --- Rx area ---------------------------------------------------------------------------------

RxArea::RxArea(QWidget *header, AddControl *add, const QMargins &margins, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
    , m_add(add)
{
    setObjectName(QStringLiteral("rxArea"));
    // The area takes the room the sheet leaves it; lines that do not fit go to the next sheet.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(margins);
    m_column->setSpacing(spacing);
    if (header) {
        header->setParent(this);
        m_column->addWidget(header);
    }
    m_linesBox = new QWidget(this);
    m_linesBox->setObjectName(QStringLiteral("medicineLines"));
    m_lines = new QVBoxLayout(m_linesBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(0);
    m_column->addWidget(m_linesBox);
    // Empty: the area's spacing alone stands between the lines and the add control.
    m_addGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->addItem(m_addGap);
    add->setParent(this);
    m_column->addWidget(add, 0, Qt::AlignLeft);
    m_column->addStretch(1);
}

// An empty icon name means no watermark, which is also the test in paintEvent. The picture is not
// part of the layout and takes no room from the lines.
void RxArea::setWatermark(const QString &iconName, const QColor &color, int size, qreal opacity)
{
    m_watermark = iconName;
    m_watermarkColor = color;
    m_watermarkSize = size;
    m_watermarkOpacity = opacity;
    update();
}

void RxArea::setAddSpacing(int spacing)
{
    // The wanted distance includes the column's own spacing, so just the difference goes into the
    // gap. With a column spacing of 6, a request for 20 gives a gap of 14, and one for 4 gives 0.
    m_addGap->changeSize(0, qMax(0, spacing - m_column->spacing()), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Changing a spacer's size does not tell its layout, so the layout has to be marked as
    // outdated for the new gap to show.
    m_column->invalidate();
}

// Moves the lines' box into a scroll area that takes its place in the column. Meant to be called
// at most once: afterwards the box belongs to the list's content and is no longer found in the
// column.
void RxArea::setLinesList(bool holdsEveryLine)
{
    m_holdsEveryLine = holdsEveryLine;
    auto *list = new QScrollArea(this);
    list->setObjectName(QStringLiteral("medicineList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list that holds every line may need scrolling. In the other case linesCapacity reports a
    // limit, and no scroll bar is shown.
    list->setVerticalScrollBarPolicy(holdsEveryLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QScrollArea#medicineList { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);
    list->setAccessibleName(QStringLiteral("Medicines"));
    // The position is looked up before the box is removed, since it cannot be found afterwards.
    const int at = m_column->indexOf(m_linesBox);
    m_column->removeWidget(m_linesBox);
    m_column->insertWidget(at, list, 1);
    // The lines keep their natural height at the top of the list.
    auto *content = new QWidget(list);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_linesBox);
    column->addStretch(1);
    list->setWidget(content);
    // Has to follow setWidget, which turns background filling on for the widget it is given. Left
    // on, it would hide the watermark painted behind the list.
    content->setAutoFillBackground(false);
    // The list takes the free height: no stretch after the add control.
    QLayoutItem *last = m_column->itemAt(m_column->count() - 1);
    // takeAt hands the item over to the caller, so it is deleted here. The check for a spacer
    // keeps the add control from being taken by mistake.
    if (last && last->spacerItem())
        delete m_column->takeAt(m_column->count() - 1);
}

// The width to measure lines at: passing another one to naturalHeight would give wrapped lines a
// height they do not have in the area.
int RxArea::linesWidth() const
{
    const QMargins m = m_column->contentsMargins();
    return width() - m.left() - m.right();
}

// Height left after margins, header, gap and add control. An area 500 high with margins of 10, a
// header of 60, spacing 6, no gap and a control of 28 uses 20 + 66 + 34 = 120 and leaves 380. An
// area too small for its fixed parts reports 0.
int RxArea::linesCapacity() const
{
    // A scrolling list takes any number of lines, so the largest int stands for no limit. Adding
    // to this value would overflow.
    if (m_holdsEveryLine)
        return std::numeric_limits<int>::max();
    const QMargins m = m_column->contentsMargins();
    int used = m.top() + m.bottom();
    // A header with wrapping captions is as high as it is at the area's width, not as its
    // size hint guesses.
    if (m_header)
        used += (m_header->hasHeightForWidth() ? m_header->heightForWidth(linesWidth())
                                               : m_header->sizeHint().height())
                + m_column->spacing();
    used += m_addGap->sizeHint().height() + m_add->sizeHint().height() + m_column->spacing();
    return qMax(0, height() - used);
}

// Takes items from the front until none is left. The widgets are hidden at once but deleted later,
// because the call may come from an event handler of one of them; the layout's own items can go
// straight away.
void RxArea::clearLines()
{
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void RxArea::appendLine(QWidget *line)
{
    line->setParent(m_linesBox);
    m_lines->addWidget(line);
    // Changing a widget's parent hides it, so a line added to an area already on screen has to be
    // shown explicitly.
    line->show();
}

// Returns the lines from top to bottom. The area keeps ownership, and the pointers last no longer
// than the next clearLines.
QList<QWidget *> RxArea::lines() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < m_lines->count(); ++i)
        if (QWidget *w = m_lines->itemAt(i)->widget())
            widgets << w;
    return widgets;
}

// Painted by the area itself, so its children are drawn over it. The opacity belongs to this
// painter and does not carry over to the lines.
void RxArea::paintEvent(QPaintEvent *)
{
    if (m_watermark.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(m_watermarkOpacity);
    painter.drawPixmap(QRect((width() - m_watermarkSize) / 2, (height() - m_watermarkSize) / 2,
                             m_watermarkSize, m_watermarkSize),
                       iconPixmap(m_watermark, m_watermarkColor, m_watermarkSize, 1.0));
}

// --- Rx table --------------------------------------------------------------------------------

namespace {

// Shares of name, quantity and dose, 8 in all. At a width of 416 the two gaps take 16, and the
// remaining 400 divides into 250, 50 and 100.
constexpr int kNameShare = 5;
constexpr int kQtyShare = 1;
constexpr int kDoseShare = 2;
constexpr int kCellSpacing = 8;

} // namespace

// Turns the table's style into the general head style and hands over to the overload that takes
// columns. The shares and spacing are the constants rxTableLine uses, so a change to them moves
// head and lines together.
QWidget *rxTableHead(const RxTableStyle &style, QWidget *parent)
{
    TableHeadStyle head;
    head.markFont = latinFont(36, QFont::Bold, true);
    head.titleFont = latinFont(12, QFont::Bold);
    head.color = style.ink;
    head.markGap = style.markSpacing;
    head.cellSpacing = kCellSpacing;
    return rxTableHead({{QStringLiteral("Drug Name"), kNameShare},
                        {QStringLiteral("Qty"), kQtyShare},
                        {style.doseCaption, kDoseShare}},
                       head, parent);
}

// Builds one medicine as three cells: names with usage beneath, quantity, and dose. The text is a
// copy of the line at this moment; the draft and the index serve the double click that removes it.
MedicineItem *rxTableLine(int index, const MedicineLine &line, PrescriptionDraft *draft,
                          const RxTableStyle &style, QWidget *parent)
{
    auto *item = new MedicineItem(index, draft, parent);
    item->setToolTip(QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)"));
    auto *row = new QHBoxLayout(item);
    // No side margins, so the cells start and end where those of the head do. The padding above
    // and below is part of the line's natural height.
    row->setContentsMargins(0, style.linePadding, 0, style.linePadding);
    row->setSpacing(kCellSpacing);

    // Drug name: number, name, second name and strength in one run; under it the usage.
    QWidget *nameCell = shareCell(kNameShare, item);
    auto *nameColumn = new QVBoxLayout(nameCell);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(3);
    // The mark (U+200E) keeps the number before a local-script name.
    QString run = QStringLiteral("<span style='color:%1; font-weight:bold;'>%2. </span>&#x200E;")
                      .arg(style.ink.name())
                      .arg(index + 1);
    // Values are escaped before they join the markup, so a name containing "<" or "&" prints as
    // typed instead of being read as a tag.
    run += QStringLiteral("<span style='color:#000000; font-weight:bold;'>%1</span>")
               .arg(line.name.toHtmlEscaped());
    if (!line.name2.isEmpty())
        run += QStringLiteral(" <span style='color:%1; font-style:italic; font-size:12px;'>(%2)</span>")
                   .arg(style.name2Color.name(), line.name2.toHtmlEscaped());
    if (!line.mg.isEmpty())
        run += QStringLiteral(" <span style='font-size:12px;'>(%1)</span>").arg(line.mg.toHtmlEscaped());
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), nameCell);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(latinFont(14));
    names->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(style.textColor.name(QColor::HexArgb)));
    nameColumn->addWidget(names);

    QString usage = line.instruction;
    // The dash stands only between two parts that are both present: an instruction without a
    // timing prints alone, and when both are missing no usage label is made, so the line stays
    // lower.
    if (!line.instruction.isEmpty() && !line.timing.isEmpty())
        usage += QStringLiteral(" - ");
    usage += line.timing;
    if (!usage.isEmpty()) {
        QLabel *usageLabel = label(i18n::isolateRightToLeft(usage), localFont(12), style.textColor, nameCell);
        usageLabel->setObjectName(QStringLiteral("lineUsage"));
        usageLabel->setWordWrap(true);
        usageLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        // Indents the usage so that it stands in from the number above it.
        usageLabel->setContentsMargins(16, 0, 0, 0);
        nameColumn->addWidget(usageLabel);
    }
    row->addWidget(nameCell, kNameShare);

    const QFont countFont = latinFont(14, QFont::Bold);
    QLabel *qty = centredCell(line.qty, countFont, Qt::black, kQtyShare, item);
    qty->setObjectName(QStringLiteral("lineQty"));
    row->addWidget(qty, kQtyShare);
    QLabel *dose = centredCell(line.dose, countFont, Qt::black, kDoseShare, item);
    dose->setObjectName(QStringLiteral("lineDose"));
    row->addWidget(dose, kDoseShare);
    return item;
}

// Stacks the page from letterhead to footer and puts the given parts into the sheet's layout,
// which makes them children of the sheet. The parts must exist, and the sheet must not have a
// layout yet, since a widget takes just one.
void letterheadPage(QWidget *sheet, const LetterheadPageParts &parts, const LetterheadPageStyle &style)
{
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(style.margin, style.margin, style.margin, style.margin);
    layout->setSpacing(0);
    layout->addWidget(parts.letterhead);
    layout->addSpacing(style.belowLetterhead);
    layout->addWidget(new FineRule(style.ruleColor, sheet));
    layout->addSpacing(style.abovePatientLine);
    layout->addWidget(parts.patientLine);
    layout->addSpacing(style.belowPatientLine);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(parts.leftColumn);
    body->addSpacing(style.columnGap);
    body->addWidget(rule(Qt::Vertical, 1, style.columnRuleColor, sheet));
    body->addSpacing(style.columnGap);
    // The left column and the gaps keep their widths, so the medicine area gets what remains
    // across the page.
    body->addWidget(parts.rxArea, 1);
    // The body is the one part with stretch, so it takes the height left over and the footer stays
    // at the bottom margin.
    layout->addLayout(body, 1);

    layout->addSpacing(style.aboveFooterRule);
    layout->addWidget(new FineRule(style.ruleColor, sheet));
    layout->addSpacing(style.aboveFooter);
    layout->addWidget(parts.footer);
}

// Measures a line at the width it will be given instead of the width it has now, so it also works
// for one that has not been shown yet.
int naturalHeight(QWidget *line, int width)
{
    if (QLayout *layout = line->layout()) {
        // Brings pending layout changes up to date first, so that a line built just now is not
        // measured from stale sizes.
        layout->activate();
        if (layout->hasHeightForWidth())
            return qMax(layout->totalHeightForWidth(width), line->minimumHeight());
        return layout->totalSizeHint().height();
    }
    return line->hasHeightForWidth() ? line->heightForWidth(width) : line->sizeHint().height();
}

} // namespace sheet

// --- sheet -----------------------------------------------------------------------------------

PrescriptionSheet::PrescriptionSheet(PrescriptionDraft *draft, int page, QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_page(page)
{
    // Pages count from 0 but names from 1: page 0 is "sheet" and page 1 is "sheet2".
    setObjectName(page == 0 ? QStringLiteral("sheet") : QStringLiteral("sheet%1").arg(page + 1));
    setFixedSize(kWidth, kHeight);
    // Child widgets inherit the direction, so the sheet keeps its left-to-right arrangement when
    // the application runs right to left.
    setLayoutDirection(Qt::LeftToRight);
}

void PrescriptionSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints the page white itself, so the result does not depend on the window's palette, on
    // screen or in a capture.
    painter.fillRect(rect(), Qt::white);
}

} // namespace kavoru::ui
