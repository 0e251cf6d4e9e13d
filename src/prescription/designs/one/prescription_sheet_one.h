#pragma once

#include "prescription/designs/one/canvas_item.h"
#include "prescription/kit/sheet_kit.h"

#include <QHash>
#include <QImage>
#include <QPointer>

namespace kavoru::ui {

// Design One's printable sheet: white, optionally with the doctor's background picture, and
// the free-layout elements on it (inputs, the Rx block, lines, rectangles) at their places.
// Its Rx area is the Rx block's; without an Rx block on the sheet the lines are not printed.
// A continuation sheet (page 1, 2, ...) holds the Rx block alone: at the block's left edge and
// width, from the top margin to the bottom margin, without the picture.
class PrescriptionSheetOne : public PrescriptionSheet
{
    Q_OBJECT
public:
    static constexpr int kContinuationMargin = 40;
    static constexpr int kMinContinuationWidth = 200;

    PrescriptionSheetOne(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    sheet::RxArea *rxArea() const override { return m_rx; }
    QWidget *buildLine(int index, const MedicineLine &line) override;

    // The first sheet: the elements in drawing order (later ones over earlier ones). Elements
    // that are already shown keep their widgets (and the boxes their keyboard focus).
    void showItems(const QList<CanvasItem> &items);
    CanvasItemWidget *itemWidget(const QString &id) const { return m_items.value(id); }

    // The background picture (a null image for none), drawn over the whole sheet by `fit` at
    // `opacity` unless hidden.
    void setBackground(const QImage &image, qreal opacity, BackgroundFit fit);
    // While capturing no editing aid is drawn; `hideBackground` leaves the picture out.
    void setCaptureState(bool capturing, bool hideBackground);
    // Whether the picture is drawn now; the captions and "Rx" are drawn whenever it is not.
    bool isPictureDrawn() const;

    // A continuation sheet: the Rx block's left edge and width on the first sheet.
    void placeContinuation(int x, int width);

signals:
    void moveFinished(const QString &id, const QPointF &position);
    void resizeFinished(const QString &id, const QSizeF &size);
    void resizing(const QString &id, const QSizeF &size);
    void removeRequested(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildContent(const CanvasItem &item);
    sheet::RxArea *buildRxArea(QWidget *parent);
    void applyState();
    void discard(CanvasItemWidget *widget);

    QHash<QString, CanvasItemWidget *> m_items;
    QPointer<sheet::RxArea> m_rx;
    QImage m_background;
    qreal m_opacity = 1.0;
    BackgroundFit m_fit = BackgroundFit::Cover;
    bool m_capturing = false;
    bool m_hideBackground = false;
};

} // namespace kavoru::ui
