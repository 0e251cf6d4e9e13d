#include "prescription/sheet_host.h"

#include "widgets/blur_overlay.h"

#include <QHash>
#include <QPainter>
#include <QPaintEvent>

namespace kavoru::ui {
namespace {

constexpr int kShadowPad = 30;   // room for the blur around the sheet
constexpr int kShadowOffset = 5; // downwards
constexpr qreal kShadowBlur = 15;
constexpr int kMargin = 24;      // page space left and right of the sheet

// The blurred shadow of a sheet of `size`, kShadowPad larger on every side.
const QImage &shadowImage(const QSize &size)
{
    static QHash<quint64, QImage> cache;
    const quint64 key = (quint64(size.width()) << 32) | quint64(size.height());
    auto it = cache.find(key);
    if (it == cache.end()) {
        QImage image(size + QSize(2 * kShadowPad, 2 * kShadowPad),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.fillRect(QRect(QPoint(kShadowPad, kShadowPad), size), QColor(0, 0, 0, 26));
        }
        // The blur helper's radius is about twice the Gaussian's sigma; a blur of 15 is a
        // sigma of about 9.
        it = cache.insert(key, BlurOverlay::blurred(image, 2 * 9.2));
    }
    return *it;
}

} // namespace

// The captured region: transparent, with the shadow where it falls into the strips.
class SheetHost::Region : public QWidget
{
public:
    explicit Region(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("capturedRegion"));
    }
    QWidget *sheet = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!sheet)
            return;
        QPainter painter(this);
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(sheet->geometry())));
        paintShadow(painter, sheet->geometry());
    }
};

SheetHost::SheetHost(QWidget *sheet, int stripAbove, int stripBelow, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("sheetHost"));
    auto *region = new Region(this);
    m_region = region;
    region->setFixedSize(sheet->width(), stripAbove + sheet->height() + stripBelow);
    sheet->setParent(region);
    sheet->move(0, stripAbove);
    region->sheet = sheet;
    // Room for the shadow below a sheet without a strip.
    const int extraBelow = qMax(0, kShadowPad - stripBelow);
    setMinimumSize(region->width() + 2 * kMargin, region->height() + extraBelow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    place();
}

void SheetHost::place()
{
    const int x = qMax(kMargin, (width() - m_region->width()) / 2);
    m_region->move(x, 0);
}

void SheetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SheetHost::paintShadow(QPainter &painter, const QRect &sheetRect)
{
    const QImage &shadow = shadowImage(sheetRect.size());
    painter.drawImage(sheetRect.topLeft() + QPoint(-kShadowPad, kShadowOffset - kShadowPad), shadow);
}

void SheetHost::paintEvent(QPaintEvent *)
{
    // The shadow outside the captured region; the region paints its own part.
    QPainter painter(this);
    const QRect region = m_region->geometry();
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(region)));
    paintShadow(painter, m_sheet->geometry().translated(region.topLeft()));
}

QImage SheetHost::capture(qreal devicePixelRatio) const
{
    const QSize size = m_region->size() * devicePixelRatio;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setLayoutDirection(Qt::LeftToRight);
    m_region->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

} // namespace kavoru::ui
