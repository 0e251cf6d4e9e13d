/*
 * Holds the rules of a free-layout sheet and the widget that shows one element of it. The canvas
 * functions work on plain CanvasItem values: they read and write layouts in the preferences, build
 * new elements and give them a free place. CanvasItemWidget keeps its own copy of an item; its two
 * bars turn pointer movement into deltas, the canvas functions bound the result, and place() turns
 * it into geometry. The widget stores nothing in the preferences: it reports changes through
 * signals, and a layout is kept only when saveLayout is called.
 */
#include "prescription/designs/one/canvas_item.h"

#include "core/preferences.h"
#include "widgets/icons.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QtNumeric>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace kavoru::ui {
namespace canvas {
namespace {

const QColor kBlue(0x00, 0x78, 0xD4);
const QColor kRed(0xE8, 0x11, 0x23);

QString key(const QString &id, const char *suffix)
{
    return QLatin1String(prefs::kDesign1Prefix) + id + QLatin1String(suffix);
}

// Falls back when the key is absent, when the stored value does not convert to a number, and when
// it is infinite or NaN.
qreal realOr(const QString &k, qreal fallback)
{
    const QVariant v = prefs::value(k);
    bool ok = false;
    const qreal value = v.toDouble(&ok);
    return v.isValid() && ok && qIsFinite(value) ? value : fallback;
}

QString textOr(const QString &k, const QString &fallback)
{
    const QVariant v = prefs::value(k);
    return v.isValid() ? v.toString() : fallback;
}

int intOr(const QString &k, int fallback)
{
    const QVariant v = prefs::value(k);
    bool ok = false;
    const int value = v.toInt(&ok);
    return v.isValid() && ok ? value : fallback;
}

CanvasItem make(const char *id, const char *type, const char *label, qreal x, qreal y, qreal w, qreal h, int maxLines)
{
    const QString name = QString::fromLatin1(id);
    return CanvasItem{name,
                      QString::fromLatin1(type),
                      QString::fromLatin1(label),
                      QPointF(x, y),
                      QSizeF(w, h),
                      controllerById(name),
                      maxLines};
}

} // namespace

std::optional<Field> controllerById(const QString &id)
{
    // The element ids are the field names, but for the temperature's.
    if (id == QLatin1String("temp"))
        return Field::Temperature;
    // Stops this name from reaching fieldNamed: an element with this id edits nothing, and the
    // temperature is reached through "temp".
    if (id == QLatin1String("temperature"))
        return std::nullopt;
    return fieldNamed(id);
}

// The complaint reaches down to 250 + 40 + 44 = 334, so the diagnosis starts at 350. The items are
// returned without clampedToSheet, so changed numbers must themselves keep each element on the
// sheet.
QList<CanvasItem> defaultLayout()
{
    // Each element's editing bars included (kEditingChrome), the rows stand 16 apart: no
    // element covers another and no resize bar lies under another element's drag bar.
    return {
        make("patient_name", "input", "Name:", 40, 150, 250, 40, 1),
        make("age", "input", "Age:", 300, 150, 150, 40, 1),
        make("visit_date", "input", "Date:", 460, 150, 200, 40, 1),
        make("rx_block", "rx", "", 300, 250, 450, 400, 1),
        make("complaint", "input", "C/C:", 40, 250, 250, 40, 1),
        make("diagnosis", "input", "Diagnosis:", 40, 350, 250, 80, 3),
    };
}

QList<CanvasItem> loadLayout()
{
    const QStringList ids = prefs::value(QString::fromLatin1(prefs::kDesign1ActiveItems)).toStringList();
    QList<CanvasItem> items;
    QSet<QString> seen;
    for (const QString &id : ids) {
        // One element per id: a repeated id would only repeat the same keys.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        CanvasItem item;
        item.id = id;
        item.position = QPointF(realOr(key(id, "_dx"), 50), realOr(key(id, "_dy"), 50));
        item.size = QSizeF(realOr(key(id, "_w"), 200), realOr(key(id, "_h"), 40));
        item.type = textOr(key(id, "_type"), QStringLiteral("input"));
        item.label = textOr(key(id, "_label"), QString());
        item.maxLines = intOr(key(id, "_maxLines"), 1);
        item.controller = controllerById(id);
        // Clamping needs the type read above, because a line has its own least height: a stored
        // height of 2 stays 2 for a line but becomes 20 for an input.
        items << clampedToSheet(item);
    }
    return items.isEmpty() ? defaultLayout() : items;
}

// loadLayout reads properties only for ids in the stored list, so the keys of an element that has
// left the layout stay behind unread. The controller is not written, as loadLayout derives it from
// the id.
void saveLayout(const QList<CanvasItem> &items)
{
    QStringList ids;
    for (const CanvasItem &item : items)
        ids << item.id;
    prefs::setValue(QString::fromLatin1(prefs::kDesign1ActiveItems), ids);
    for (const CanvasItem &item : items) {
        prefs::setValue(key(item.id, "_dx"), item.position.x());
        prefs::setValue(key(item.id, "_dy"), item.position.y());
        prefs::setValue(key(item.id, "_w"), item.size.width());
        prefs::setValue(key(item.id, "_h"), item.size.height());
        prefs::setValue(key(item.id, "_type"), item.type);
        prefs::setValue(key(item.id, "_label"), item.label);
        prefs::setValue(key(item.id, "_maxLines"), item.maxLines);
    }
}

// Built on the first call and kept until the program ends, so the reference stays valid. Each id
// also becomes part of the element's preference keys; renaming one cuts stored layouts off from
// its entry.
const QList<ToolboxField> &toolboxFields()
{
    static const QList<ToolboxField> fields = {
        {QStringLiteral("Patient Name"), QStringLiteral("patient_name"), 40, 1},
        {QStringLiteral("Age"), QStringLiteral("age"), 40, 1},
        {QStringLiteral("Date"), QStringLiteral("visit_date"), 40, 1},
        {QStringLiteral("Rx Block (دواګانې)"), QStringLiteral("rx_block"), 450, 1},
        {QStringLiteral("C/C (شکایت)"), QStringLiteral("complaint"), 40, 1},
        {QStringLiteral("Diagnosis (تشخیص)"), QStringLiteral("diagnosis"), 80, 3},
        {QStringLiteral("Parhez (پرهیز)"), QStringLiteral("parhez"), 60, 2},
        {QStringLiteral("BP (فشار)"), QStringLiteral("bp"), 40, 1},
        {QStringLiteral("Pulse/BR (ضربان)"), QStringLiteral("br"), 40, 1},
        {QStringLiteral("Temp (تودوخه)"), QStringLiteral("temp"), 40, 1},
        {QStringLiteral("Weight (وزن)"), QStringLiteral("weight"), 40, 1},
        {QStringLiteral("RR"), QStringLiteral("rr"), 40, 1},
        {QStringLiteral("SPO2"), QStringLiteral("spo2"), 40, 1},
    };
    return fields;
}

CanvasItem itemFromToolbox(const ToolboxField &field, const QList<CanvasItem> &onSheet)
{
    const bool isRx = field.id == QLatin1String("rx_block");
    CanvasItem item;
    item.id = field.id;
    item.type = isRx ? QStringLiteral("rx") : QStringLiteral("input");
    // Cuts at the first space: "Patient Name" gives "Patient:" and "Rx Block (دواګانې)" gives
    // "Rx:".
    item.label = field.caption.section(QLatin1Char(' '), 0, 0) + QLatin1Char(':');
    item.size = QSizeF(isRx ? 480 : 200, field.height);
    item.controller = controllerById(field.id);
    item.maxLines = field.maxLines;
    item.position = freePlace(item, onSheet);
    return item;
}

// Callers must pass a different time for each shape: the id is made from it, and both loadLayout
// and freePlace treat equal ids as the same element.
CanvasItem shape(const QString &type, qint64 msecsSinceEpoch, const QList<CanvasItem> &onSheet)
{
    const bool isLine = type == QLatin1String("line");
    CanvasItem item;
    item.id = QStringLiteral("shape_") + QString::number(msecsSinceEpoch);
    item.type = type;
    item.size = isLine ? QSizeF(300, 2) : QSizeF(200, 100);
    item.position = freePlace(item, onSheet);
    return item;
}

// The position is the top of the drag bar, not of the content, so the whole allowance is added to
// the height: an element 40 high takes 84.
QRectF sheetArea(const CanvasItem &item)
{
    return QRectF(item.position, QSizeF(item.size.width(), item.size.height() + kEditingChrome));
}

CanvasItem clampedToSheet(CanvasItem item)
{
    const qreal minHeight = item.type == QLatin1String("line") ? kMinLineHeight : kMinHeight;
    // Infinity is treated like NaN, so an infinite width becomes the least width, not the
    // greatest.
    const auto bounded = [](qreal low, qreal value, qreal high) {
        return qIsFinite(value) ? qBound(low, value, high) : low;
    };
    // The size is settled first, as the limits of the position depend on it. With at most 750 x
    // 800 left, the upper limits are at least 794 - 750 = 44 and 1123 - 44 - 800 = 279, so they
    // cannot fall below the lower limit 0.
    item.size = QSizeF(bounded(kMinWidth, item.size.width(), qMin(kMaxWidth, kSheetWidth)),
                       bounded(minHeight, item.size.height(), qMin(kMaxHeight, kSheetHeight - kEditingChrome)));
    item.position = QPointF(bounded(0, item.position.x(), kSheetWidth - item.size.width()),
                            bounded(0, item.position.y(), kSheetHeight - kEditingChrome - item.size.height()));
    return item;
}

// The search uses the clamped size, as an item larger than the sheet would fit nowhere. With the
// default layout on the sheet, a new 200 x 40 element (84 high with its bars) finds the rows from
// 150 to 480 blocked and lands at 40, 490, under the diagnosis.
QPointF freePlace(const CanvasItem &item, const QList<CanvasItem> &onSheet)
{
    constexpr qreal kRoom = 8;
    constexpr qreal kStep = 10;
    CanvasItem placed = clampedToSheet(item);
    const qreal w = placed.size.width();
    const qreal h = placed.size.height() + kEditingChrome;
    QList<QRectF> taken;
    // An element with the item's own id is left out, so an item already on the sheet does not
    // block itself.
    for (const CanvasItem &other : onSheet)
        if (other.id != item.id)
            taken << sheetArea(other).adjusted(-kRoom, -kRoom, kRoom, kRoom);
    const auto freeAt = [&](qreal x, qreal y) {
        const QRectF area(x, y, w, h);
        return std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF &r) { return r.intersects(area); });
    };
    const auto scan = [&](qreal fromY, qreal toY) -> std::optional<QPointF> {
        for (qreal y = fromY; y + h <= toY; y += kStep)
            for (qreal x = 40; x + w <= kSheetWidth; x += kStep)
                if (freeAt(x, y))
                    return QPointF(x, y);
        return std::nullopt;
    };
    if (const auto below = scan(150, kSheetHeight))
        return *below;
    // scan compares the foot of the area with its limit, so 150 + h lets y run from 0 to 150.
    if (const auto above = scan(0, 150 + h))
        return *above;
    // Every tried place is taken, so the item may overlap others here. Clamping can still lift it:
    // one 800 high ends at y 279.
    placed.position = QPointF(50, 400);
    return clampedToSheet(placed).position;
}

QSizeF resized(const QSizeF &size, const QPointF &delta, const QString &type)
{
    const qreal minHeight = type == QLatin1String("line") ? kMinLineHeight : kMinHeight;
    return QSizeF(qBound(kMinWidth, size.width() + delta.x(), kMaxWidth),
                  qBound(minHeight, size.height() + delta.y(), kMaxHeight));
}

QSizeF resizedOnSheet(const QPointF &position, const QSizeF &size, const QPointF &delta, const QString &type)
{
    const QSizeF grown = resized(size, delta, type);
    const qreal minHeight = type == QLatin1String("line") ? kMinLineHeight : kMinHeight;
    // The outer qMax lets the least size win over the room that is left. At x 600, a width of 200
    // pulled by 100 gives 300, cut to 794 - 600 = 194; the position is not moved to make room.
    return QSizeF(qMax(kMinWidth, qMin(grown.width(), kSheetWidth - position.x())),
                  qMax(minHeight, qMin(grown.height(), kSheetHeight - kEditingChrome - position.y())));
}

// On the 794 x 1123 sheet a 1000 x 1000 picture becomes 1123 x 1123 at x -164.5 with Cover, and
// 794 x 794 at y 164.5 with Contain.
QRectF backgroundRect(const QSizeF &image, const QSizeF &sheet, BackgroundFit fit)
{
    if (fit == BackgroundFit::Fill || image.isEmpty())
        return QRectF(QPointF(0, 0), sheet);
    const QSizeF scaled =
        image.scaled(sheet, fit == BackgroundFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(QPointF((sheet.width() - scaled.width()) / 2, (sheet.height() - scaled.height()) / 2), scaled);
}

} // namespace canvas

// --- the element on the sheet ------------------------------------------------------------

// The drag bar or the resize bar: reports the pointer's way from where it was pressed.
class CanvasItemWidget::Bar : public QWidget
{
public:
    enum class Kind {
        Drag,
        Resize
    };
    Bar(Kind kind, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
    {
        setObjectName(kind == Kind::Drag ? QStringLiteral("dragBar") : QStringLiteral("resizeBar"));
        setCursor(kind == Kind::Drag ? Qt::SizeAllCursor : Qt::SizeFDiagCursor);
    }
    // All three must be set before the bar receives mouse events, since the handlers call them
    // unchecked and an empty std::function throws. One drag runs pressed, then dragged at least
    // once, then released.
    std::function<void()> pressed;
    std::function<void(const QPointF &delta)> dragged;
    std::function<void()> released;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Global coordinates, because the bar moves with its element during the drag and a
        // position relative to the bar would shift under the pointer.
        m_start = event->globalPosition();
        m_active = true;
        pressed();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_active)
            dragged(event->globalPosition() - m_start);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_active || event->button() != Qt::LeftButton)
            return;
        m_active = false;
        // Reports the way once more, so that the release position is applied before released()
        // announces the result.
        dragged(event->globalPosition() - m_start);
        released();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_kind == Kind::Drag) {
            p.fillRect(rect(), canvas::kBlue);
            p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
            drawMoveSymbol(p, QPointF(12, height() / 2.0));
            QFont f = font();
            f.setPixelSize(10);
            p.setFont(f);
            p.drawText(QRect(22, 0, width() - 22 - height(), height()),
                       Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QStringLiteral("Drag (انتقال)"));
        } else {
            QColor tint = canvas::kBlue;
            tint.setAlphaF(0.2);
            p.fillRect(rect(), tint);
            // A small grip at the end: three short diagonal strokes.
            p.setPen(QPen(canvas::kBlue, 1.2, Qt::SolidLine, Qt::RoundCap));
            const QPointF corner(width() - 4, height() - 2);
            for (int i = 1; i <= 3; ++i)
                p.drawLine(corner - QPointF(3 * i, 0), corner - QPointF(0, qMin<qreal>(3 * i, height() - 3)));
        }
    }

private:
    static void drawMoveSymbol(QPainter &p, const QPointF &c)
    {
        const qreal r = 6;
        const qreal a = 2.2;
        p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
        p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
        for (const QPointF &tip : {c + QPointF(r, 0), c - QPointF(r, 0), c + QPointF(0, r), c - QPointF(0, r)}) {
            const QPointF d = (tip - c) / r; // unit direction
            const QPointF n(-d.y(), d.x());
            p.drawLine(tip, tip - d * a + n * a);
            p.drawLine(tip, tip - d * a - n * a);
        }
    }

    Kind m_kind;
    QPointF m_start;
    bool m_active = false;
};

// content must not be null; it becomes a child and is destroyed with this widget. The item is
// taken as given, without clamping. As m_editing starts out true, the first place() lays out the
// bars too.
CanvasItemWidget::CanvasItemWidget(const CanvasItem &item, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_content(content)
{
    setObjectName(QStringLiteral("canvasItem_") + item.id);
    content->setParent(this);
    auto *dragBar = new Bar(Bar::Kind::Drag, this);
    auto *resizeBar = new Bar(Bar::Kind::Resize, this);
    m_dragBar = dragBar;
    m_resizeBar = resizeBar;

    auto *remove = new QToolButton(dragBar);
    remove->setObjectName(QStringLiteral("removeItemButton"));
    remove->setAccessibleName(QStringLiteral("Remove ") + item.id);
    remove->setToolTip(QStringLiteral("لیرې کول (Remove)"));
    remove->setIcon(icon(QStringLiteral("close"), Qt::white, 14));
    remove->setIconSize(QSize(14, 14));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 0; padding: 0; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(canvas::kRed.name(), canvas::kRed.darker(120).name()));
    m_remove = remove;
    connect(remove, &QToolButton::clicked, this, [this] { emit removeRequested(m_item.id); });

    // Each delta counts from the press, so it is added to this saved position and not to the
    // current one. An element 250 wide pressed at x 500 and pulled by 100 stops at 544; pulled
    // back to 30, it stands at 530.
    dragBar->pressed = [this] { m_pressPosition = m_item.position; };
    dragBar->dragged = [this](const QPointF &delta) {
        // However far the pointer goes, the element stays whole on the sheet.
        CanvasItem moved = m_item;
        moved.position = m_pressPosition + delta;
        m_item.position = canvas::clampedToSheet(moved).position;
        place();
    };
    dragBar->released = [this] { emit moveFinished(m_item.id, m_item.position); };
    resizeBar->pressed = [this] { m_pressSize = m_item.size; };
    resizeBar->dragged = [this](const QPointF &delta) {
        const QSizeF size = canvas::resizedOnSheet(m_item.position, m_pressSize, delta, m_item.type);
        if (size == m_item.size)
            return;
        m_item.size = size;
        place();
        // Emitted after place(), so a receiver finds the content already at its new size.
        emit resizing(m_item.id, size);
    };
    resizeBar->released = [this] { emit resizeFinished(m_item.id, m_item.size); };
    place();
}

// The sum is 2 + 22 + 8 + 12 = 44. The canvas functions reserve kEditingChrome while place() uses
// the widget's constants, so both sides must change together.
static_assert(canvas::kEditingChrome
                  == 2 * CanvasItemWidget::kFrame + CanvasItemWidget::kDragBarHeight + 2 * CanvasItemWidget::kPadding
                         + CanvasItemWidget::kResizeBarHeight,
              "the editing bars kept on the sheet are the element's own");

// update() is needed besides place() because paintEvent draws the frame and tint only while
// editing.
void CanvasItemWidget::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    place();
    update();
}

void CanvasItemWidget::setItem(const CanvasItem &item)
{
    m_item = item;
    place();
}

QSize CanvasItemWidget::contentSize() const
{
    const int w = qRound(m_item.size.width());
    const int h = qRound(m_item.size.height());
    const int inside = 2 * (kFrame + kPadding);
    const bool isShape = m_item.type == QLatin1String("line") || m_item.type == QLatin1String("rect");
    // Frame and padding take 10 of the width: an input of 200 x 40 has 190 x 40 inside while
    // editing. An Rx block 450 wide has 440 in both modes.
    if (m_editing || m_item.type == QLatin1String("rx"))
        return QSize(qMax(0, w - inside), h);
    if (isShape)
        return QSize(w, h);
    // An input takes the height its row needs.
    return QSize(w, m_item.type == QLatin1String("input") ? m_content->sizeHint().height() : h);
}

// While editing, a 200 x 40 element has its content at y 27 and a total height of 27 + 40 + 4 + 12
// + 1 = 84, which matches sheetArea. Without the bars the content moves to the element's corner, 5
// left and 27 up.
void CanvasItemWidget::place()
{
    const QSize inner = contentSize();
    const QPoint topLeft = m_item.position.toPoint();
    m_dragBar->setVisible(m_editing);
    m_resizeBar->setVisible(m_editing);
    if (!m_editing) {
        setGeometry(QRect(topLeft, inner));
        m_content->setGeometry(QRect(QPoint(0, 0), inner));
        return;
    }
    const int w = qRound(m_item.size.width());
    const int contentTop = kFrame + kDragBarHeight + kPadding;
    const int height = contentTop + inner.height() + kPadding + kResizeBarHeight + kFrame;
    setGeometry(QRect(topLeft, QSize(w, height)));
    m_dragBar->setGeometry(kFrame, kFrame, w - 2 * kFrame, kDragBarHeight);
    // Follows the drag bar's setGeometry because it reads the bar's new width; the coordinates are
    // relative to the bar.
    m_remove->setGeometry(m_dragBar->width() - kDragBarHeight, 0, kDragBarHeight, kDragBarHeight);
    m_content->setGeometry(QRect(QPoint(kFrame + kPadding, contentTop), inner));
    m_resizeBar->setGeometry(kFrame, height - kFrame - kResizeBarHeight, w - 2 * kFrame, kResizeBarHeight);
}

void CanvasItemWidget::paintEvent(QPaintEvent *)
{
    if (!m_editing)
        return;
    QPainter p(this);
    QColor fill = canvas::kBlue;
    fill.setAlphaF(0.05);
    p.fillRect(rect(), fill);
    p.setPen(QPen(canvas::kBlue, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the 1-pixel pen on the outermost pixels, the kFrame margin that
    // the child widgets leave free.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kavoru::ui
