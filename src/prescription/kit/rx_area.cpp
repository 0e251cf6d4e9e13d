/*
 * Builds and manages the part of a sheet that holds the medicines. RxArea stacks a header, a box
 * of lines, a gap and the add control in one column, and the free functions make the table head
 * and the rows that go into it. Lines enter through appendLine() and leave through clearLines() or
 * takeLines(). setAddSpacing(), setForPaper() and setLinesList() change what linesCapacity()
 * reports, so read the capacity after them and once the area has its size. A double click on a
 * line goes straight to the draft, not through the area.
 */
#include "prescription/kit/rx_area.h"

#include "prescription/kit/sheet_parts.h"
#include "prescription/kit/sheet_inputs.h"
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
        // Comparing addresses finds the first column by its position, so a later column with the
        // same title is not taken for it.
        if (&c == &columns.first())
            title->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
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
    // Without focus, a click here leaves the keyboard focus in the field being edited.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt send the hover events that event() waits for to repaint the background.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AddControl::setInnerMargins(int horizontal, int vertical)
{
    m_padding = horizontal;
    m_vertical = vertical;
    // The margins are part of sizeHint(), so the surrounding layout has to ask for it again.
    updateGeometry();
}

QSize AddControl::sizeHint() const
{
    // With the default margins, a text 100 wide in a font 16 high gives 10 + 18 + 8 + 100 + 10 =
    // 146 by 18 + 2 * 9 = 36.
    return {m_padding + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + m_padding,
            qMax(kIcon, fontMetrics().height()) + 2 * m_vertical};
}

bool AddControl::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void AddControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A layout may make the button larger than its hint. The drawing keeps to the hint's size at
    // the top left, so the hover background stays close to the text, while the whole widget still
    // takes clicks.
    const QSize size = sizeHint().boundedTo(this->size());
    // While CaptureScope::active() is true the hover background is left out, even with the mouse
    // over the button.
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
    painter.drawText(
        textRect, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight,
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
    // The index is the one given at construction and is not updated here, so an item matches its
    // medicine only until lines before it are added or removed.
    m_draft->removeLine(m_index);
}

QLabel *lineNumber(int index, const QFont &font, const QColor &color, QWidget *parent)
{
    // Index 0 shows "1. " and index 11 shows "12. ". The box width is measured from "00. " in the
    // same font, and top alignment keeps the number beside the first row of a text that wraps.
    QLabel *number = label(QStringLiteral("%1. ").arg(index + 1), font, color, parent);
    number->setObjectName(QStringLiteral("lineNumber"));
    number->setFixedWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("00. ")));
    number->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
    return number;
}

QWidget *timeBox(const QString &captionText, const QString &count, const TimeBoxStyle &style, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("timeBox"));
    box->setFixedWidth(style.width);
    // The rule names this frame because QLabel is itself a QFrame: a plain QFrame selector would
    // also put the border around the caption and the count.
    box->setStyleSheet(QStringLiteral("QFrame#timeBox { border: 1px solid %1; border-radius: 4px; background: white; }")
                           .arg(style.border.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 2);
    column->setSpacing(1);
    QLabel *captionLabel = label(captionText, style.captionFont, style.captionColor, box);
    captionLabel->setObjectName(QStringLiteral("timeCaption"));
    captionLabel->setAlignment(Qt::AlignCenter);
    captionLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; border: none;")
                                    .arg(style.captionColor.name(), style.captionBackground.name()));
    QLabel *countLabel = label(count, style.countFont, style.countColor, box);
    countLabel->setObjectName(QStringLiteral("timeCount"));
    countLabel->setAlignment(Qt::AlignCenter);
    countLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(style.countColor.name()));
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
    // The header may be null, but the add control may not: it is used without a test. Both become
    // children of the area, which then owns them.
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
    // The lines have a box of their own so that setLinesList() can move them into a scroll area as
    // one widget.
    m_linesBox = new QWidget(this);
    m_linesBox->setObjectName(QStringLiteral("medicineLines"));
    m_lines = new QVBoxLayout(m_linesBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(0);
    m_column->addWidget(m_linesBox);
    // Empty: the area's spacing alone stands between the lines and the add control.
    m_addGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The column owns the spacer; the pointer is kept so the gap can be resized later.
    m_column->addItem(m_addGap);
    add->setParent(this);
    m_column->addWidget(add, 0, Qt::AlignLeft);
    // Takes up the free height below the add control, which keeps the rest at the top.
    // setLinesList() removes it again.
    m_column->addStretch(1);
}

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
    // Remembered on paper too, where the gap stays zero, so that setForPaper(false) can bring it
    // back.
    m_addSpacing = spacing;
    // The column already puts its own spacing before the add control, so the spacer supplies only
    // the difference: with a column spacing of 8, asking for 20 makes a spacer of 12. Asking for
    // less than 8 still leaves 8.
    if (!m_forPaper)
        m_addGap->changeSize(0, qMax(0, spacing - m_column->spacing()), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->invalidate();
}

void RxArea::setForPaper(bool forPaper)
{
    m_forPaper = forPaper;
    m_add->setVisible(!forPaper);
    // The gap is zero on paper, where the control is hidden, and also while m_addSpacing is still
    // -1, meaning no spacing was set.
    const int gap = forPaper || m_addSpacing < 0 ? 0 : qMax(0, m_addSpacing - m_column->spacing());
    m_addGap->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout caches its sizes and does not notice a changed spacer by itself.
    m_column->invalidate();
}

void RxArea::setLinesList(bool holdsEveryLine)
{
    // Call this at most once per area: it looks for the lines box directly in the area's column,
    // and afterwards the box lies inside the list. The box itself is kept, so appendLine(),
    // takeLines() and lines() work as before.
    m_holdsEveryLine = holdsEveryLine;
    auto *list = new QScrollArea(this);
    list->setObjectName(QStringLiteral("medicineList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(holdsEveryLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QScrollArea#medicineList { background: transparent; }"));
    // The viewport and the content stay unfilled so that the watermark painted by the area shows
    // through behind the lines.
    list->viewport()->setAutoFillBackground(false);
    list->setAccessibleName(QStringLiteral("Medicines"));
    // The position is read before the box is removed, so the list lands in the same place, between
    // the header and the gap.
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
    // The content needs its layout before this call, which hands it over to the scroll area.
    list->setWidget(content);
    // Must come after setWidget(), which turns the automatic background fill on.
    content->setAutoFillBackground(false);
    // The list takes the free height: no stretch after the add control.
    QLayoutItem *last = m_column->itemAt(m_column->count() - 1);
    // This is the stretch added by the constructor. Left in place, it would share the free height
    // with the list, as both have a stretch of 1. takeAt() gives up ownership, hence the delete.
    if (last && last->spacerItem())
        delete m_column->takeAt(m_column->count() - 1);
}

int RxArea::linesWidth() const
{
    const QMargins m = m_column->contentsMargins();
    return width() - m.left() - m.right();
}

int RxArea::linesCapacity() const
{
    // Stands for no limit. Adding to this value would overflow an int.
    if (m_holdsEveryLine)
        return std::numeric_limits<int>::max();
    // Example: an area 600 high with margins of 10 above and below, a header of 50, a spacing of
    // 8, a gap of 12 and an add control of 36 uses 20 + 58 + 56 = 134 and leaves 466. On paper the
    // 56 is not counted and 522 remain.
    const QMargins m = m_column->contentsMargins();
    int used = m.top() + m.bottom();
    // A header with wrapping captions is as high as it is at the area's width, not as its
    // size hint guesses.
    if (m_header)
        used += (m_header->hasHeightForWidth() ? m_header->heightForWidth(linesWidth()) : m_header->sizeHint().height())
                + m_column->spacing();
    if (!m_forPaper)
        used += m_addGap->sizeHint().height() + m_add->sizeHint().height() + m_column->spacing();
    // An area too low for its fixed parts reports zero rather than a negative height.
    return qMax(0, height() - used);
}

void RxArea::clearLines()
{
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop. The delay allows a
            // line to be cleared while its own event handler is still running.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it refers to.
        delete item;
    }
}

QList<QWidget *> RxArea::takeLines()
{
    QList<QWidget *> taken;
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // The widget stays a child of the lines box until it is given another parent, so one
            // that is left there is destroyed with the area.
            taken << w;
        }
        delete item;
    }
    return taken;
}

void RxArea::appendLine(QWidget *line)
{
    // A line put back on the sheet it was taken from keeps its parent (and its style).
    if (line->parentWidget() != m_linesBox)
        line->setParent(m_linesBox);
    m_lines->addWidget(line);
    // Needed because takeLines() hides a widget, and so does setParent().
    line->show();
}

QList<QWidget *> RxArea::lines() const
{
    QList<QWidget *> widgets;
    // Reads the layout, so the order is top to bottom, and widgets that clearLines() has marked
    // for deletion no longer appear.
    for (int i = 0; i < m_lines->count(); ++i)
        if (QWidget *w = m_lines->itemAt(i)->widget())
            widgets << w;
    return widgets;
}

void RxArea::paintEvent(QPaintEvent *)
{
    // Without an icon name there is no watermark and nothing to paint.
    if (m_watermark.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(m_watermarkOpacity);
    // A picture of 300 in an area 500 x 700 is drawn at (100, 200). Child widgets paint after
    // their parent, so the lines come out on top.
    painter.drawPixmap(
        QRect((width() - m_watermarkSize) / 2, (height() - m_watermarkSize) / 2, m_watermarkSize, m_watermarkSize),
        iconPixmap(m_watermark, m_watermarkColor, m_watermarkSize, 1.0));
}

// --- Rx table --------------------------------------------------------------------------------

namespace {

// These shares serve as stretch factors in both the head and the rows, which keeps the captions
// above their values. Where the shares alone decide, a row 600 wide loses 16 to two gaps and
// splits the other 584 into 365, 73 and 146.
constexpr int kNameShare = 5;
constexpr int kQtyShare = 1;
constexpr int kDoseShare = 2;
constexpr int kCellSpacing = 8;

} // namespace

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

MedicineItem *rxTableLine(int index, const MedicineLine &line, PrescriptionDraft *draft, const RxTableStyle &style,
                          QWidget *parent)
{
    auto *item = new MedicineItem(index, draft, parent);
    item->setToolTip(QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)"));
    auto *row = new QHBoxLayout(item);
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
    // The label shows rich text, so what was typed is escaped: a name such as "A & B" would
    // otherwise be read as markup. The second name and the strength are treated the same way, and
    // their brackets are dropped when they are empty.
    run += QStringLiteral("<span style='color:#000000; font-weight:bold;'>%1</span>").arg(line.name.toHtmlEscaped());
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
    // The HexArgb form keeps the colour's transparency, which the plain name would lose. The
    // strength has no colour in its span and takes this one.
    names->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(style.textColor.name(QColor::HexArgb)));
    nameColumn->addWidget(names);

    // "After meals" and "7 days" give "After meals - 7 days". With just one of them there is no
    // dash, and with neither the usage label is not made, so the row is shorter.
    QString usage = line.instruction;
    if (!line.instruction.isEmpty() && !line.timing.isEmpty())
        usage += QStringLiteral(" - ");
    usage += line.timing;
    if (!usage.isEmpty()) {
        QLabel *usageLabel = label(i18n::isolateRightToLeft(usage), localFont(12), style.textColor, nameCell);
        usageLabel->setObjectName(QStringLiteral("lineUsage"));
        usageLabel->setWordWrap(true);
        usageLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        usageLabel->setContentsMargins(16, 0, 0, 0);
        nameColumn->addWidget(usageLabel);
    }
    row->addWidget(nameCell, kNameShare);

    const QFont countFont = latinFont(14, QFont::Bold);
    // The quantity and the dose are cells even when their text is empty, so the columns keep their
    // places.
    QLabel *qty = centredCell(line.qty, countFont, Qt::black, kQtyShare, item);
    qty->setObjectName(QStringLiteral("lineQty"));
    row->addWidget(qty, kQtyShare);
    QLabel *dose = centredCell(line.dose, countFont, Qt::black, kDoseShare, item);
    dose->setObjectName(QStringLiteral("lineDose"));
    row->addWidget(dose, kDoseShare);
    return item;
}

} // namespace sheet
} // namespace kavoru::ui
