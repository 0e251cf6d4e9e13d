/*
 * Spreads the workflow's medicine lines over as many sheets as they need, stacks the sheets with
 * their shadows and renders them to images. Each sheet sits in a Region, and m_regions, in page
 * order, is the state the methods share. A change of lines or header runs layoutLines(), which
 * rebuilds the line widgets, adds or drops regions at the end and calls place() when the count
 * changed. capture() renders the regions as they stand, one image a page.
 */
#include "prescription/sheet_host.h"

#include "prescription/prescription_workflow.h"
#include "prescription/sheet_kit.h"
#include "widgets/soft_shadow.h"

#include <QLayout>
#include <QPainter>
#include <QPaintEvent>

namespace kavoru::ui {
namespace {

constexpr int kShadowPad = 30;   // room for the blur around the sheet
constexpr int kShadowOffset = 5; // downwards

// The sheet's shadow: black at 10 %; the blur helper's radius is about twice the Gaussian's
// sigma, so a blur of 15 is a sigma of about 9.
const SoftShadow &sheetShadow()
{
    static const SoftShadow shadow(0, QColor(0, 0, 0, 26), 2 * 9.2, kShadowPad);
    return shadow;
}

} // namespace

// One captured region: transparent, with the shadow where it falls into the strips.
class SheetHost::Region : public QWidget
{
public:
    Region(PrescriptionSheet *sheet, int stripAbove, int stripBelow, QWidget *parent)
        : QWidget(parent)
        , sheet(sheet)
    {
        setObjectName(QStringLiteral("capturedRegion"));
        // The region takes ownership, so deleting a region deletes its sheet too.
        sheet->setParent(this);
        fit(stripAbove, stripBelow);
    }
    // Takes the sheet's size, with the strips above and below it.
    void fit(int stripAbove, int stripBelow)
    {
        setFixedSize(sheet->width(), stripAbove + sheet->height() + stripBelow);
        sheet->move(0, stripAbove);
    }
    PrescriptionSheet *sheet;
    bool shadow = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!shadow)
            return;
        QPainter painter(this);
        // The region is as wide as its sheet, so the clip leaves just the strips; without strips
        // nothing is painted here.
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(sheet->geometry())));
        paintShadow(painter, sheet->geometry());
    }
};

SheetHost::SheetHost(PrescriptionWorkflow *workflow, SheetFactory factory, int stripAbove,
                     int stripBelow, QWidget *parent)
    : QWidget(parent)
    , m_workflow(workflow)
    , m_factory(std::move(factory))
    , m_stripAbove(stripAbove)
    , m_stripBelow(stripBelow)
{
    setObjectName(QStringLiteral("sheetHost"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addRegion();
    place();
    layoutLines();
    connect(workflow, &PrescriptionWorkflow::linesChanged, this, &SheetHost::layoutLines);
    connect(workflow, &PrescriptionWorkflow::headerChanged, this, &SheetHost::layoutLines);
}

PrescriptionSheet *SheetHost::sheet(int page) const
{
    return page >= 0 && page < m_regions.size() ? m_regions[page]->sheet : nullptr;
}

QWidget *SheetHost::capturedRegion(int page) const
{
    return page >= 0 && page < m_regions.size() ? m_regions[page] : nullptr;
}

void SheetHost::setSheetSize(const QSize &size)
{
    for (Region *region : std::as_const(m_regions)) {
        region->sheet->setFixedSize(size);
        region->fit(m_stripAbove, m_stripBelow);
    }
    // layoutLines() calls place() itself just when the number of sheets changes, so a new size
    // needs this call; the lines are then dealt out again for the new capacity.
    place();
    layoutLines();
}

void SheetHost::setSideMargin(int margin)
{
    m_sideMargin = margin;
    place();
}

SheetHost::Region *SheetHost::addRegion()
{
    PrescriptionSheet *sheet = m_factory(int(m_regions.size()));
    auto *region = new Region(sheet, m_stripAbove, m_stripBelow, this);
    region->shadow = m_shadowVisible;
    m_regions << region;
    region->show();
    return region;
}

void SheetHost::removeLastRegion()
{
    Region *region = m_regions.takeLast();
    region->hide();
    // Deletion waits for the event loop, as a widget on this sheet may still be handling the event
    // that led here; until then the region is hidden.
    region->deleteLater();
}

void SheetHost::layoutLines()
{
    const QList<MedicineLine> &lines = m_workflow->lines();
    const int countBefore = sheetCount();
    int next = 0;
    int page = 0;
    for (;; ++page) {
        if (page >= m_regions.size())
            addRegion();
        PrescriptionSheet *current = m_regions[page]->sheet;
        sheet::RxArea *rx = current->rxArea();
        if (!rx)
            break;
        rx->clearLines();
        rx->addControl()->hide();
        // The capacity and width below are read from the area's current geometry, so pending
        // layout changes must be applied first.
        if (QLayout *layout = current->layout())
            layout->activate();
        const int capacity = rx->linesCapacity();
        const int width = rx->linesWidth();
        int used = 0;
        int taken = 0;
        while (next < lines.size()) {
            QWidget *line = current->buildLine(next, lines[next]);
            const int height = sheet::naturalHeight(line, width);
            // A sheet takes at least one line, however tall, so the lines always end.
            if (taken > 0 && used + height > capacity) {
                // The widget was never handed to the area; next has not moved on, so the following
                // sheet builds its own widget for this line.
                delete line;
                break;
            }
            rx->appendLine(line);
            used += height;
            ++taken;
            ++next;
        }
        if (next >= lines.size())
            break;
    }
    // page is the index of the last sheet in use, so page + 1 sheets stay.
    while (m_regions.size() > page + 1)
        removeLastRegion();
    if (sheet::RxArea *rx = m_regions.last()->sheet->rxArea())
        rx->addControl()->show();
    if (sheetCount() != countBefore) {
        place();
        emit sheetCountChanged(sheetCount());
    }
}

void SheetHost::place()
{
    if (m_regions.isEmpty())
        return;
    const QSize regionSize = m_regions.first()->size();
    const int count = int(m_regions.size());
    const int height = count * regionSize.height() + (count - 1) * kPageGap;
    // Room for the shadow below a sheet without a strip.
    const int extraBelow = qMax(0, kShadowPad - m_stripBelow);
    setMinimumSize(regionSize.width() + 2 * m_sideMargin, height + extraBelow);
    // Centred, but never left of the side margin: a host 1000 wide puts a region of 800 at x =
    // 100.
    const int x = qMax(m_sideMargin, (width() - regionSize.width()) / 2);
    for (int i = 0; i < count; ++i)
        m_regions[i]->move(x, i * (regionSize.height() + kPageGap));
    updateGeometry();
    update();
}

void SheetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SheetHost::paintShadow(QPainter &painter, const QRect &sheetRect)
{
    sheetShadow().paint(painter, sheetRect.translated(0, kShadowOffset));
}

void SheetHost::setShadowVisible(bool visible)
{
    if (m_shadowVisible == visible)
        return;
    m_shadowVisible = visible;
    for (Region *region : std::as_const(m_regions)) {
        region->shadow = visible;
        region->update();
    }
    update();
}

void SheetHost::paintEvent(QPaintEvent *)
{
    if (!m_shadowVisible)
        return;
    // The shadows outside the captured regions; each region paints its own part.
    QPainter painter(this);
    // The shadow is translucent, so painting it both here and in a region's strips would make the
    // strips too dark.
    QRegion outside(rect());
    for (const Region *region : m_regions)
        outside = outside.subtracted(QRegion(region->geometry()));
    painter.setClipRegion(outside);
    for (const Region *region : m_regions)
        paintShadow(painter, region->sheet->geometry().translated(region->pos()));
}

QList<QImage> SheetHost::capture(qreal devicePixelRatio, const QColor &background,
                                 int pixelHeight) const
{
    // Lives until the return, so the fields and the add control paint their printed form on all
    // pages.
    sheet::CaptureScope printing;
    QList<QImage> pages;
    for (const Region *region : m_regions) {
        // At a ratio of 3, a region of 800 by 1100 gives 2400 by 3300 pixels. A positive
        // pixelHeight replaces the height without scaling the content, so the bottom is cut or
        // padded with the background.
        QSize size = region->size() * devicePixelRatio;
        if (pixelHeight > 0)
            size.setHeight(pixelHeight);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(background);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setLayoutDirection(Qt::LeftToRight);
        // Without DrawWindowBackground, whatever nothing in the region paints keeps the fill
        // colour.
        const_cast<Region *>(region)->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        pages << image;
    }
    return pages;
}

} // namespace kavoru::ui
