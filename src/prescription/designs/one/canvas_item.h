#pragma once

#include "core/prescription_fields.h"

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

namespace kavoru::ui {

// One element of the free-layout sheet: a prescription field, the Rx block, a line or a
// rectangle, with its place and size on the 794 x 1123 sheet in logical pixels.
struct CanvasItem {
    QString id;       // a field id, "rx_block", or "shape_" and the creation time in ms
    QString type;     // "input", "rx", "line" or "rect"
    QString label;    // the caption printed before an input's box
    QPointF position; // top-left corner; kept so that the element stays on the sheet
    QSizeF size;
    std::optional<Field> controller; // the field an input edits; none for a shape or the Rx block
    int maxLines = 1;

    bool operator==(const CanvasItem &) const = default;
};

// A field the toolbox offers: its caption, id, and the height and lines of an element added
// from it.
struct ToolboxField {
    QString caption;
    QString id;
    qreal height = 40;
    int maxLines = 1;
};

enum class BackgroundFit {
    Cover,
    Contain,
    Fill
};

// The rules of the free layout and its storage under the "design1_" preferences.
namespace canvas {

inline constexpr qreal kMinWidth = 50;
inline constexpr qreal kMaxWidth = 750;
inline constexpr qreal kMinHeight = 20;
inline constexpr qreal kMaxHeight = 800;
// A line may be thinner than other elements: resizing a 2-pixel rule must not turn it into a
// bar of the common minimum height.
inline constexpr qreal kMinLineHeight = 1;
// The sheet the elements stand on, and what an element takes above and below its content
// while it is edited (frame, drag bar, padding, resize bar): an element keeps all of that on
// the sheet, so its bars stay within reach and its content within the printed page.
inline constexpr qreal kSheetWidth = 794;
inline constexpr qreal kSheetHeight = 1123;
inline constexpr qreal kEditingChrome = 44;

// The column of `prescriptions` the field `id` edits, or an empty text ("rx_block", shapes and
// unknown ids edit nothing).
std::optional<Field> controllerById(const QString &id);

// The layout used when none is stored: name, age, date, Rx block, complaint, diagnosis.
QList<CanvasItem> defaultLayout();

// The stored layout: one element per stored id, in stored order, absent keys read as
// x 50, y 50, 200 x 40, "input", no label, one line, each element then kept on the sheet
// (clampedToSheet). Absent or empty: the default layout.
QList<CanvasItem> loadLayout();
// Writes "design1_active_items" and the seven keys of every element.
void saveLayout(const QList<CanvasItem> &items);

// The toolbox's thirteen fields, in order.
const QList<ToolboxField> &toolboxFields();
// The element a toolbox field adds: 480 wide for the Rx block, 200 otherwise; labelled with
// the caption's first word and ":"; placed where it covers none of `onSheet` (freePlace).
CanvasItem itemFromToolbox(const ToolboxField &field, const QList<CanvasItem> &onSheet = {});
// A new "line" (300 x 2) or "rect" (200 x 100), made at `msecsSinceEpoch`, placed where it
// covers none of `onSheet`.
CanvasItem shape(const QString &type, qint64 msecsSinceEpoch, const QList<CanvasItem> &onSheet = {});

// What an element takes on the sheet while edited: its place and size with the editing bars.
QRectF sheetArea(const CanvasItem &item);
// `item` kept whole on the sheet: its size within the sheet, then its place moved the least
// way that brings its sheetArea onto the sheet. Places and sizes that are not numbers read as
// the top-left corner and the least size.
CanvasItem clampedToSheet(CanvasItem item);
// The first place, row by row from y 150 (below the letterhead of a background picture) to the
// sheet's foot and then above it, in steps of 10 from x 40, where `item`'s sheetArea with 8
// of room around it meets no element of `onSheet`; the item at 50, 400 (kept on the sheet)
// when there is no such place.
QPointF freePlace(const CanvasItem &item, const QList<CanvasItem> &onSheet);

// `size` grown by `delta`, within 50..750 wide and 20..800 high (a line from 1 high).
QSizeF resized(const QSizeF &size, const QPointF &delta, const QString &type);
// The same for an element whose top-left corner is at `position`: it grows no further than
// the sheet's right and bottom edges.
QSizeF resizedOnSheet(const QPointF &position, const QSizeF &size, const QPointF &delta, const QString &type);

// Where a picture of `image` size is drawn on a sheet of `sheet` size: cover fills the sheet
// (the overflow cut), contain shows the whole picture inside it, fill stretches it.
QRectF backgroundRect(const QSizeF &image, const QSizeF &sheet, BackgroundFit fit);

} // namespace canvas

// One element on the sheet. While editing it is a column as wide as the element, framed in
// blue: a drag bar (moves the element; a red button on it removes it), the content with 4 of
// space around it, and a resize bar. Without the editing aids (the capture) only the content
// is drawn, its top-left corner at the element's position.
class CanvasItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrame = 1;
    static constexpr int kDragBarHeight = 22;
    static constexpr int kPadding = 4;
    static constexpr int kResizeBarHeight = 12;

    CanvasItemWidget(const CanvasItem &item, QWidget *content, QWidget *parent);

    const CanvasItem &item() const { return m_item; }
    QWidget *content() const { return m_content; }
    QWidget *dragBar() const { return m_dragBar; }
    QWidget *resizeBar() const { return m_resizeBar; }
    QWidget *removeButton() const { return m_remove; }

    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    // Takes the element's new place and size (the id stays).
    void setItem(const CanvasItem &item);

    // The content's size: while editing the frame's inside less the padding, in the capture
    // as wide as the element (the Rx block keeps its on-screen size, so its lines fall on the
    // same sheets on screen and on paper).
    QSize contentSize() const;

signals:
    // A move or resize ended (the pointer was released); nothing is reported during it.
    void moveFinished(const QString &id, const QPointF &position);
    void resizeFinished(const QString &id, const QSizeF &size);
    void removeRequested(const QString &id);
    // The size changed during a resize (the Rx block follows it live).
    void resizing(const QString &id, const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Bar;
    void place();

    CanvasItem m_item;
    QWidget *m_content;
    QWidget *m_dragBar;
    QWidget *m_resizeBar;
    QWidget *m_remove;
    bool m_editing = true;
    QPointF m_pressPosition;
    QSizeF m_pressSize;
};

} // namespace kavoru::ui
