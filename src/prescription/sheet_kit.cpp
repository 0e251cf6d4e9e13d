/*
 * Supplies the parts a prescription sheet is built from: labels, one-line fields that shrink their
 * text, dotted inputs, medicine lines with their area, and the white sheet itself. RxArea reports
 * the width and height free for lines; the caller measures a line with naturalHeight() and then
 * appends it. While a CaptureScope is alive, fields and the add control leave out focus and hover
 * effects, so screen and page share the same painting code.
 */
#include "prescription/sheet_kit.h"

#include "prescription/prescription_workflow.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <limits>

namespace kavoru::ui {
namespace sheet {
namespace {

// A count and not a flag, so the end of an inner scope leaves an outer one active.
int captureDepth = 0;

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

QFont latinFont(int pixelSize, QFont::Weight weight, bool italic)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

QFont localFont(int pixelSize, QFont::Weight weight, bool italic)
{
    QFont f(QString::fromLatin1(kLocalFontFamily));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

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
    l->setPixmap(iconPixmap(name, color, size, kIconRatio));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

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

// --- doctor's names ------------------------------------------------------------------------

DoctorNames doctorNames(const DoctorNamesStyle &style, QWidget *parent)
{
    auto make = [&](const QFont &f, const QColor &color, bool isName, const char *name) {
        const bool elide = isName ? style.elideNames : style.elideSpecialties;
        QLabel *l = elide ? caption(QString(), f, color, parent) : label(QString(), f, color, parent);
        l->setObjectName(QString::fromLatin1(name));
        // Ignored makes the layout disregard the text's width, so a long name is elided, wrapped
        // or cut instead of pushing the column wider.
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
    // AlignAbsolute keeps English at the left and the local text at the right even where the
    // layout direction is right to left.
    for (QLabel *l : {names.nameEn, names.specialtyEn})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *l : {names.nameLocal, names.specialtyLocal})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);

    // Stretches above and below centre the pair vertically. The layout has no parent yet, so the
    // caller must add it to one of its own, which then owns it.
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

void DoctorNames::show(const HeaderValues &header) const
{
    nameEn->setText(header.nameEn);
    specialtyEn->setText(header.specialtyEn);
    nameLocal->setText(header.nameLocal);
    specialtyLocal->setText(header.specialtyLocal);
}

// --- dotted leader ---------------------------------------------------------------------------

DottedLeader::DottedLeader(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(16);
}

void DottedLeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setFont(latinFont(12));
    painter.setPen(m_color);
    static const QString dots(160, QLatin1Char('.'));
    painter.drawText(rect(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, dots);
}

// --- one-line box ----------------------------------------------------------------------------

CaptureScope::CaptureScope() { ++captureDepth; }
CaptureScope::~CaptureScope() { --captureDepth; }
// Read at paint time, so a scope must enclose the render itself; an update() requested inside it
// is painted later, when the scope may be gone.
bool CaptureScope::active() { return captureDepth > 0; }

SheetField::SheetField(QWidget *parent)
    : QLineEdit(parent)
{
}

// Adding 4 before dividing rounds up: a size of 14 gives 46 / 5 = 9, while 10 gives 34 / 5 = 6 and
// is raised to 8.
int SheetField::floorPixelSize(int pixelSize)
{
    // About 60 % of the box's size, never below 8 pixels (6 points on paper).
    return qMax(8, (pixelSize * 3 + 4) / 5);
}

QRect SheetField::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    area = area.marginsRemoved(textMargins());
    // The line edit's own horizontal margin.
    return area.adjusted(2, 0, -2, 0);
}

// Lowers the size pixel by pixel until the whole value fits or the floor is reached. A box set in
// 14 pixels tries 14 down to 9; a value still too wide at 9 is left to the caller to elide.
QFont SheetField::shownFont() const
{
    QFont f = font();
    const QString value = text();
    if (value.isEmpty())
        return f;
    const int available = textArea().width();
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    // For sizes below 8 the floor lies above the size, so the loop is skipped and the font stays
    // as it is.
    const int floor = floorPixelSize(size);
    while (size > floor && QFontMetrics(f).horizontalAdvance(value) > available) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}

// Uses the same font, area and eliding as paintEvent(), so it equals text() just when the drawn
// value is whole. An empty field gives an empty text, not its placeholder.
QString SheetField::shownText() const
{
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, textArea().width());
}

void SheetField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Back to the start, so a later edit does not open scrolled to where the typing ended.
    setCursorPosition(0);
}

// A field being typed in is left to the line edit, with its cursor, selection and scrolling at
// full size. Otherwise the value is drawn here, shrunk and elided as needed; a capture does the
// same for a focused field, so no cursor reaches the page.
void SheetField::paintEvent(QPaintEvent *event)
{
    if (hasFocus() && !CaptureScope::active()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The base class does not run on this path, so the frame and background must be drawn here.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textArea();
    const bool empty = text().isEmpty();
    const QString value = empty ? placeholderText() : text();
    if (value.isEmpty())
        return;
    const QFont drawnFont = empty ? font() : shownFont();
    const QString shown = QFontMetrics(drawnFont).elidedText(value, Qt::ElideRight, area.width());
    // The direction comes from the value itself, not from the sheet, which is laid out left to
    // right; it is also forced on the drawing below.
    const bool rightToLeft = value.isRightToLeft();
    Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    // As a line edit does: a left-aligned right-to-left value stands at the right.
    if (rightToLeft && (horizontal & (Qt::AlignLeft | Qt::AlignLeading)))
        horizontal = Qt::AlignRight;
    else if (horizontal & Qt::AlignLeading)
        horizontal = Qt::AlignLeft;
    else if (horizontal & Qt::AlignTrailing)
        horizontal = Qt::AlignRight;
    painter.setFont(drawnFont);
    QColor color = palette().color(QPalette::Text);
    if (empty) {
        color = palette().color(QPalette::PlaceholderText);
    }
    painter.setPen(color);
    painter.drawText(area,
                     int(Qt::AlignAbsolute | horizontal | Qt::AlignVCenter) | Qt::TextSingleLine
                         | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight),
                     shown);
}

// --- dotted input ----------------------------------------------------------------------------

QWidget *dottedInput(PrescriptionWorkflow *workflow, const QString &captionText,
                     const QString &column, const QString &unit, int availableWidth,
                     const DottedInputStyle &style, QWidget *parent)
{
    // A row of caption, leader, box and unit, set on a common bottom line. The leader alone
    // stretches, so it gives up the room when the box grows.
    auto *input = new QWidget(parent);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.spacing);
    QLabel *captionLabel = label(captionText, style.captionFont, style.captionColor, input);
    row->addWidget(captionLabel, 0, Qt::AlignBottom);
    row->addWidget(new DottedLeader(style.leaderColor, input), 1, Qt::AlignBottom);

    auto *box = new SheetField(input);
    box->setObjectName(QStringLiteral("record_") + column);
    box->setProperty("sheetRole", QStringLiteral("record"));
    box->setFixedSize(style.boxWidth, style.boxHeight);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(style.boxFont);
    box->setAccessibleName(captionText);
    workflow->bindField(box, column);
    row->addWidget(box, 0, Qt::AlignBottom);
    // A longer value than the usual few characters ("120/80") widens the box over the leader.
    const int widest = availableWidth - captionLabel->sizeHint().width() - style.unitWidth
                       - 3 * style.spacing;
    // The box may take what caption, unit and the three gaps leave: of 300, with a caption of 80,
    // a unit of 40 and gaps of 4, that is 168.
    const int narrowest = style.boxWidth;
    auto fit = [box, widest, narrowest](const QString &text) {
        // With a widest of 168, a value needing 90 in a box of 60 widens it to 90; one needing 200
        // stops at 168, and the field then shrinks its text. The inner qMax keeps the bounds in
        // order when widest is below narrowest, as qBound requires.
        const int needed = box->fontMetrics().horizontalAdvance(text) + 12;
        box->setFixedWidth(qBound(narrowest, needed, qMax(narrowest, widest)));
    };
    QObject::connect(box, &QLineEdit::textChanged, box, fit);
    fit(box->text());

    QLabel *unitLabel = label(unit, style.unitFont, style.captionColor, input);
    unitLabel->setFixedWidth(style.unitWidth);
    row->addWidget(unitLabel, 0, Qt::AlignBottom);
    return input;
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
    // A click leaves the focus in the field being typed in.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Also sets the painted size and the room RxArea keeps free for the control, so a change here can
// change how many lines fit on a sheet.
QSize AddControl::sizeHint() const
{
    return {kPadding + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + kPadding,
            qMax(kIcon, fontMetrics().height()) + 2 * 9};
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
    const QSize size = sizeHint().boundedTo(this->size());
    if (underMouse() && !CaptureScope::active()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_hover);
        painter.drawRoundedRect(QRect(QPoint(0, 0), size), 6, 6);
    }
    const int y = (size.height() - kIcon) / 2;
    painter.drawPixmap(QRect(kPadding, y, kIcon, kIcon),
                       iconPixmap(QStringLiteral("add"), m_color, kIcon, kIconRatio));
    painter.setPen(m_color);
    const QRect textRect(kPadding + kIcon + kGap, 0, size.width() - kPadding - kIcon - kGap, size.height());
    painter.drawText(textRect,
                     Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine
                         | Qt::TextForceLeftToRight,
                     text());
}

// --- medicine line ---------------------------------------------------------------------------

MedicineItem::MedicineItem(int index, PrescriptionWorkflow *workflow, QWidget *parent)
    : QFrame(parent)
    , m_index(index)
    , m_workflow(workflow)
{
    setObjectName(QStringLiteral("medicineLine"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// m_index is the line's place when the item was built, so items must be rebuilt after the list
// changes, as SheetHost does. Removing the line may clear the area during this call;
// RxArea::clearLines() deletes later, so the item outlives its own handler.
void MedicineItem::mouseDoubleClickEvent(QMouseEvent *)
{
    m_workflow->removeLine(m_index);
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
    // The name in the selector keeps the border off the two labels, since QLabel is a QFrame too.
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
    // The order is header, lines, add control, stretch: the control follows right below the last
    // line, and setLinesList() expects the stretch at the end.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(margins);
    m_column->setSpacing(spacing);
    if (header) {
        header->setParent(this);
        m_column->addWidget(header);
    }
    // The lines have a box of their own so that setLinesList() can move them into a scroll area as
    // one.
    m_linesBox = new QWidget(this);
    m_linesBox->setObjectName(QStringLiteral("medicineLines"));
    m_lines = new QVBoxLayout(m_linesBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    // No gap between lines, so the sum of their heights is the height they take, as SheetHost
    // counts it.
    m_lines->setSpacing(0);
    m_column->addWidget(m_linesBox);
    add->setParent(this);
    m_column->addWidget(add, 0, Qt::AlignLeft);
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

// Moves the lines' box into a scroll area at the same place in the column. With holdsEveryLine the
// list scrolls and linesCapacity() has no limit, so one sheet takes all lines; otherwise no scroll
// bar shows and the capacity still divides them. Call it once at most: afterwards m_linesBox is no
// longer in m_column.
void RxArea::setLinesList(bool holdsEveryLine)
{
    m_holdsEveryLine = holdsEveryLine;
    auto *list = new QScrollArea(this);
    list->setObjectName(QStringLiteral("medicineList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(holdsEveryLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QScrollArea#medicineList { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);
    list->setAccessibleName(QStringLiteral("Medicines"));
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
    // The content gets its layout before this call, as QScrollArea asks for, and belongs to the
    // list from here on.
    list->setWidget(content);
    // setWidget() turns the background fill on, so it can be switched off just after that call.
    content->setAutoFillBackground(false);
    // The list takes the free height: no stretch after the add control.
    QLayoutItem *last = m_column->itemAt(m_column->count() - 1);
    if (last && last->spacerItem())
        delete m_column->takeAt(m_column->count() - 1);
}

int RxArea::linesWidth() const
{
    const QMargins m = m_column->contentsMargins();
    return width() - m.left() - m.right();
}

// Height left for lines once margins, header and add control are taken off: of 600, with margins
// of 20 and 20, a header of 40, a control of 35 and a spacing of 10, 465 remain. The control
// counts even while hidden, so the sheet that ends up last has room for it. Needs an up-to-date
// layout, since it reads height().
int RxArea::linesCapacity() const
{
    if (m_holdsEveryLine)
        return std::numeric_limits<int>::max();
    const QMargins m = m_column->contentsMargins();
    int used = m.top() + m.bottom();
    if (m_header)
        used += m_header->sizeHint().height() + m_column->spacing();
    used += m_add->sizeHint().height() + m_column->spacing();
    return qMax(0, height() - used);
}

// The widgets stay children of the box until the event loop deletes them, so they are hidden now.
// takeAt() gives up the layout item, which is therefore deleted here.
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
    // The area owns the line from here. setParent() hides a widget, hence the show() at the end.
    line->setParent(m_linesBox);
    m_lines->addWidget(line);
    line->show();
}

QList<QWidget *> RxArea::lines() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < m_lines->count(); ++i)
        if (QWidget *w = m_lines->itemAt(i)->widget())
            widgets << w;
    return widgets;
}

// Painted by the area itself, so the watermark lies behind the lines; it is centred on the whole
// area, margins included.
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

// Measures a line before it is shown, when its own size means nothing yet. For wrapped text the
// height depends on the width, so the layout is asked for that width; otherwise its size hint is
// enough.
int naturalHeight(QWidget *line, int width)
{
    if (QLayout *layout = line->layout()) {
        layout->activate();
        if (layout->hasHeightForWidth())
            return qMax(layout->totalHeightForWidth(width), line->minimumHeight());
        return layout->totalSizeHint().height();
    }
    return line->hasHeightForWidth() ? line->heightForWidth(width) : line->sizeHint().height();
}

} // namespace sheet

// --- sheet -----------------------------------------------------------------------------------

PrescriptionSheet::PrescriptionSheet(PrescriptionWorkflow *workflow, int page, QWidget *parent)
    : QWidget(parent)
    , m_workflow(workflow)
    , m_page(page)
{
    setObjectName(page == 0 ? QStringLiteral("sheet") : QStringLiteral("sheet%1").arg(page + 1));
    setFixedSize(kWidth, kHeight);
    // Keeps left and right in place even if the application runs right to left.
    setLayoutDirection(Qt::LeftToRight);
}

void PrescriptionSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

} // namespace kavoru::ui
