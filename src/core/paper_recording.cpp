/*
 * Records what a QPainter paints on a page and paints it again later on another painter. Recorder
 * hands out a device whose engine turns state changes and drawings into a list of commands, and
 * closing the page moves that list into a Recording. Recording::draw() runs the commands in the
 * order they were taken down, with a Replay carrying the transforms from one command to the next.
 * Recorded coordinates are device pixels of the recording, so they are divided by its pixel ratio
 * on the way back to the page's logical pixels.
 */
#include "core/paper_recording.h"

#include <QCache>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>

#include <private/qfontengine_p.h>
#include <private/qtextengine_p.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>

namespace kavoru::paper {
// The engine and the commands it takes down (named, as the recording's own types hold them).
namespace recording {

// Logical pixels per inch: the screen's, so fonts take the sizes they have on the sheets.
constexpr int kLogicalDpi = 96;

// How a page is drawn again: the recorded transforms map the recording's device pixels, which
// `base` maps to the painter's coordinates.
struct Replay {
    // Set once by Recording::draw() and applied after each recorded transform: QTransform products
    // work from left to right.
    QTransform base;        // the recording's device pixels to the painter's coordinates
    QTransform toPage;      // the recording's device pixels to the page's logical pixels
    // Updated by the transform commands during a replay, for reducedPicture() to find out how
    // large a picture comes out on the page.
    QTransform transform;   // the painting's transform as last recorded
    // Picture pixels wanted per logical pixel of the page; zero or less leaves pictures as they
    // are.
    qreal pictureDensity = 0;
};

using Command = std::function<void(QPainter &, Replay &)>;

// A command and whether it draws text.
struct Step {
    Command command;
    // Lets a replay leave out text while still running the state changes around it.
    bool text = false;
};

// Pictures up to this many pixels (icons, logos, drawn marks) are kept without loss in a PDF;
// larger ones (photographs) are stored as JPEG of high quality, which keeps the file small.
constexpr qreal kLosslessPixels = 512 * 512;

bool keepsEveryPixel(const QRectF &source)
{
    // The pixels taken from the picture count, not its size on the page: 600 x 400 (240000) is
    // within the limit of 262144, 600 x 500 is not.
    return source.width() * source.height() <= kLosslessPixels;
}

// The part `source` of `picture`, drawn into `rect`, reduced to the density the replay asks for
// when it holds more pixels than that; null when it is used as it is. Reduced copies are kept
// for the next drawing of the same picture (a sheet's background, saved again and again).
QImage reducedPicture(const Replay &replay, const QRectF &rect, const QImage &picture, const QRectF &source)
{
    if (replay.pictureDensity <= 0 || picture.isNull())
        return {};
    // The size on the page in logical pixels. With a pixel ratio of 2, a rectangle 100 wide under
    // a recorded scale of 4 is 400 device pixels and so 200 logical ones; at a density of 3 the
    // picture needs 600 pixels across. The lower bound of 1 x 1 keeps a tiny picture from scaling
    // to a null image.
    const QSizeF onPage = (replay.transform * replay.toPage).mapRect(rect).size();
    const QSize wanted = (onPage * replay.pictureDensity).toSize().expandedTo(QSize(1, 1));
    // A surplus of up to 5% is not worth a scaled copy: for 600 wanted pixels, a source 630 wide
    // is used as it is if its height fits as well.
    if (source.width() <= wanted.width() * 1.05 && source.height() <= wanted.height() * 1.05)
        return {};
    // The limit is in bytes, as the cost given at the insert is the copy's size; the least
    // recently used copies go first.
    static QCache<QString, QImage> reduced(64 * 1024 * 1024);
    // cacheKey() changes when a picture's pixels are modified, so an altered picture does not get
    // an old copy. The source part and the wanted size belong to the key because one picture can
    // be drawn in several ways.
    const QString key = QStringLiteral("%1 %2,%3 %4x%5 %6x%7")
                            .arg(picture.cacheKey())
                            .arg(source.x())
                            .arg(source.y())
                            .arg(source.width())
                            .arg(source.height())
                            .arg(wanted.width())
                            .arg(wanted.height());
    if (const QImage *kept = reduced.object(key))
        return *kept;
    const QImage copy = picture.copy(source.toAlignedRect())
                            .scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                       : QImage::Format_RGB32);
    // The cache owns the object it is given and deletes it at once if it costs more than the whole
    // limit. That is why `copy` is returned and not the cached pointer; the two share their
    // pixels.
    reduced.insert(key, new QImage(copy), int(qMin<qint64>(INT_MAX, copy.sizeInBytes())));
    return copy;
}

// Asks the painter for a lossless copy of a picture while it lives (a PDF stores pictures as
// JPEG unless asked).
class Lossless
{
public:
    // Takes effect only if the hint is wanted and not yet on, so the destructor does not switch
    // off a hint that was set before.
    Lossless(QPainter &painter, bool lossless)
        : m_painter(painter)
        , m_set(lossless && !painter.testRenderHint(QPainter::LosslessImageRendering))
    {
        if (m_set)
            m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
    }
    ~Lossless()
    {
        if (m_set)
            m_painter.setRenderHint(QPainter::LosslessImageRendering, false);
    }
    Lossless(const Lossless &) = delete;
    Lossless &operator=(const Lossless &) = delete;

private:
    QPainter &m_painter;
    bool m_set;
};

// A run of text as the painter handed it over: its glyphs with their positions, the characters
// they show and which glyphs show which characters, and the font engine that shaped them (kept
// alive as long as the copy).
class TextRun
{
public:
    explicit TextRun(const QTextItemInt &item)
        : m_font(item.font())
        , m_chars(item.chars, item.chars ? item.num_chars : 0)
        , m_engine(item.fontEngine)
        , m_flags(item.flags)
        , m_ascent(item.ascent)
        , m_descent(item.descent)
        , m_width(item.width)
        , m_justified(item.justified)
    {
        // The engine is reference counted. This reference keeps it alive after the painter's own
        // text item is gone, and the destructor gives it back, deleting the engine if it was the
        // last.
        m_engine->ref.ref();
        const QGlyphLayout &from = item.glyphs;
        const int n = from.numGlyphs;
        // One block for the glyph arrays, in quint64 units for alignment. The division rounds
        // down, so one unit is added: 100 bytes give 12 + 1 units, which is 104 bytes.
        m_memory.resize((std::size_t(n) * QGlyphLayout::SpaceNeeded) / sizeof(quint64) + 1);
        // Lays the arrays out inside the block for n glyphs. They are copied one by one below
        // because those of a run cut from a longer one need not lie next to each other.
        m_glyphs = QGlyphLayout(reinterpret_cast<char *>(m_memory.data()), n);
        std::memcpy(static_cast<void *>(m_glyphs.offsets), from.offsets, n * sizeof(QFixedPoint));
        std::memcpy(m_glyphs.glyphs, from.glyphs, n * sizeof(glyph_t));
        std::memcpy(static_cast<void *>(m_glyphs.advances), from.advances, n * sizeof(QFixed));
        std::memcpy(static_cast<void *>(m_glyphs.justifications), from.justifications, n * sizeof(QGlyphJustification));
        std::memcpy(static_cast<void *>(m_glyphs.attributes), from.attributes, n * sizeof(QGlyphAttributes));
        // The clusters count from this run's first glyph (a run split off a longer one by font
        // counts from that one's).
        if (item.logClusters && !m_chars.isEmpty()) {
            m_clusters.resize(m_chars.size());
            // Clusters of 5, 5, 6 in the middle of a longer run become 0, 0, 1 and so point into
            // the copied glyphs.
            for (qsizetype i = 0; i < m_chars.size(); ++i)
                m_clusters[i] = ushort(item.logClusters[i] - item.logClusters[0]);
        }
        // Underlines and strike-outs arrive as lines of their own.
        m_flags &= ~(QTextItem::Underline | QTextItem::Overline | QTextItem::StrikeOut);
    }
    ~TextRun()
    {
        if (!m_engine->ref.deref())
            delete m_engine;
    }
    TextRun(const TextRun &) = delete;
    TextRun &operator=(const TextRun &) = delete;

    void draw(QPainter &painter, const QPointF &at) const
    {
        // The item only points into this run's members, so the run must outlive the call. The
        // glyphs go to the painter as they were shaped, with no new layout, so positions and fonts
        // stay those of the recording.
        QTextItemInt item;
        item.glyphs = m_glyphs;
        item.f = &m_font;
        item.chars = m_chars.isEmpty() ? nullptr : m_chars.constData();
        item.num_chars = int(m_chars.size());
        item.fontEngine = m_engine;
        item.logClusters = m_clusters.isEmpty() ? nullptr : m_clusters.constData();
        item.flags = m_flags;
        item.ascent = m_ascent;
        item.descent = m_descent;
        item.width = m_width;
        item.justified = m_justified;
        painter.drawTextItem(at, item);
    }

private:
    QFont m_font;
    QString m_chars;
    QList<ushort> m_clusters;
    QFontEngine *m_engine;
    // m_glyphs points into this block, so it must not be resized after the constructor.
    std::vector<quint64> m_memory;
    QGlyphLayout m_glyphs;
    QTextItem::RenderFlags m_flags;
    QFixed m_ascent;
    QFixed m_descent;
    QFixed m_width;
    bool m_justified;
};

// Takes down what a painter does, state and drawing, in order.
class RecordingEngine : public QPaintEngine
{
public:
    // AllFeatures tells QPainter that the engine handles things such as gradients and opacity
    // itself, so it need not emulate them with other drawings.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }

    // The page's commands and text runs, filled side by side and moved out by Device::take().
    std::vector<Step> commands;
    QList<Recording::TextRun> texts;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // QPainter reports state changes before the drawing that needs them, so commands stored in
        // order of arrival give each drawing its state. Values are copied, as `state` is valid
        // during this call only.
        const QPaintEngine::DirtyFlags flags = state.state();
        // The transform first: a clip is given in the coordinates of the transform it came with.
        if (flags & DirtyTransform) {
            const QTransform transform = state.transform();
            m_transform = transform;
            add([transform](QPainter &p, Replay &r) {
                r.transform = transform;
                // The recorded transform replaces the previous one instead of adding to it, so
                // `base` has to be applied again each time.
                p.setWorldTransform(transform * r.base);
            });
        }
        if (flags & DirtyClipEnabled) {
            const bool enabled = state.isClipEnabled();
            add([enabled](QPainter &p, Replay &) { p.setClipping(enabled); });
        }
        if (flags & DirtyClipRegion) {
            const QRegion region = state.clipRegion();
            const Qt::ClipOperation op = state.clipOperation();
            add([region, op](QPainter &p, Replay &) { p.setClipRegion(region, op); });
        }
        if (flags & DirtyClipPath) {
            const QPainterPath path = state.clipPath();
            const Qt::ClipOperation op = state.clipOperation();
            add([path, op](QPainter &p, Replay &) { p.setClipPath(path, op); });
        }
        if (flags & DirtyPen) {
            const QPen pen = state.pen();
            // Kept besides the command because drawTextItem() needs the colour for its text run.
            m_pen = pen;
            add([pen](QPainter &p, Replay &) { p.setPen(pen); });
        }
        if (flags & DirtyBrush) {
            const QBrush brush = state.brush();
            add([brush](QPainter &p, Replay &) { p.setBrush(brush); });
        }
        if (flags & DirtyBrushOrigin) {
            const QPointF origin = state.brushOrigin();
            add([origin](QPainter &p, Replay &) { p.setBrushOrigin(origin); });
        }
        if (flags & DirtyFont) {
            const QFont font = state.font();
            add([font](QPainter &p, Replay &) { p.setFont(font); });
        }
        if (flags & DirtyHints) {
            const QPainter::RenderHints hints = state.renderHints();
            add([hints](QPainter &p, Replay &) {
                // setRenderHints(hints, true) can only switch hints on, so the rest are cleared
                // first; otherwise a hint the recording switched off would stay on.
                p.setRenderHints(~QPainter::RenderHints(), false);
                p.setRenderHints(hints, true);
            });
        }
        if (flags & DirtyCompositionMode) {
            const QPainter::CompositionMode mode = state.compositionMode();
            add([mode](QPainter &p, Replay &) { p.setCompositionMode(mode); });
        }
        if (flags & DirtyOpacity) {
            const qreal opacity = state.opacity();
            m_opacity = opacity;
            add([opacity](QPainter &p, Replay &) { p.setOpacity(opacity); });
        }
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // The array belongs to the caller and is gone by the time of a replay, so the command owns
        // a copy. The other array drawings do the same.
        QList<QRectF> copy(rects, rects + count);
        add([copy](QPainter &p, Replay &) { p.drawRects(copy.constData(), int(copy.size())); });
    }
    void drawRects(const QRect *rects, int count) override
    {
        QList<QRect> copy(rects, rects + count);
        add([copy](QPainter &p, Replay &) { p.drawRects(copy.constData(), int(copy.size())); });
    }
    void drawLines(const QLineF *lines, int count) override
    {
        QList<QLineF> copy(lines, lines + count);
        add([copy](QPainter &p, Replay &) { p.drawLines(copy.constData(), int(copy.size())); });
    }
    void drawLines(const QLine *lines, int count) override
    {
        QList<QLine> copy(lines, lines + count);
        add([copy](QPainter &p, Replay &) { p.drawLines(copy.constData(), int(copy.size())); });
    }
    void drawEllipse(const QRectF &rect) override
    {
        add([rect](QPainter &p, Replay &) { p.drawEllipse(rect); });
    }
    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }
    void drawPath(const QPainterPath &path) override
    {
        add([path](QPainter &p, Replay &) { p.drawPath(path); });
    }
    void drawPoints(const QPointF *points, int count) override
    {
        QList<QPointF> copy(points, points + count);
        add([copy](QPainter &p, Replay &) { p.drawPoints(copy.constData(), int(copy.size())); });
    }
    void drawPoints(const QPoint *points, int count) override
    {
        QList<QPoint> copy(points, points + count);
        add([copy](QPainter &p, Replay &) { p.drawPoints(copy.constData(), int(copy.size())); });
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QList<QPointF> copy(points, points + count);
        add([copy, mode](QPainter &p, Replay &) {
            const int n = int(copy.size());
            // The mode decides between an open line and a closed shape, and for the latter the
            // fill rule; each case picks the QPainter call that leads to the same mode.
            switch (mode) {
            case PolylineMode:
                p.drawPolyline(copy.constData(), n);
                break;
            case ConvexMode:
                p.drawConvexPolygon(copy.constData(), n);
                break;
            case OddEvenMode:
                p.drawPolygon(copy.constData(), n, Qt::OddEvenFill);
                break;
            case WindingMode:
                p.drawPolygon(copy.constData(), n, Qt::WindingFill);
                break;
            }
        });
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QList<QPointF> copy;
        copy.reserve(count);
        for (int i = 0; i < count; ++i)
            copy << QPointF(points[i]);
        // Passes through the floating-point overload, which makes the copy that is kept.
        drawPolygon(copy.constData(), count, mode);
    }
    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        // Decided on the source as it was painted. A large picture that a replay reduces below the
        // limit is therefore still not kept lossless.
        const bool lossless = keepsEveryPixel(source);
        add([rect, pixmap, source, lossless](QPainter &p, Replay &r) {
            const Lossless keep(p, lossless);
            // The choice between a reduced copy and the full picture waits for the replay, as the
            // density is known only then. The reduced copy already holds just the `source` part,
            // so it is drawn whole.
            if (const QImage reduced = reducedPicture(r, rect, pixmap.toImage(), source); !reduced.isNull())
                p.drawImage(rect, reduced);
            else
                p.drawPixmap(rect, pixmap, source);
        });
    }
    void drawImage(const QRectF &rect, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        const bool lossless = keepsEveryPixel(source);
        add([rect, image, source, flags, lossless](QPainter &p, Replay &r) {
            const Lossless keep(p, lossless);
            if (const QImage reduced = reducedPicture(r, rect, image, source); !reduced.isNull())
                p.drawImage(rect, reduced);
            else
                p.drawImage(rect, image, source, flags);
        });
    }
    void drawTiledPixmap(const QRectF &rect, const QPixmap &pixmap, const QPointF &offset) override
    {
        // Here the size of one tile counts, not the area covered, and the tile is never reduced.
        const bool lossless = keepsEveryPixel(pixmap.rect());
        add([rect, pixmap, offset, lossless](QPainter &p, Replay &) {
            const Lossless keep(p, lossless);
            p.drawTiledPixmap(rect, pixmap, offset);
        });
    }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const auto &text = static_cast<const QTextItemInt &>(item);
        // TextRun takes a reference on the engine without a check, so an item without one must not
        // reach it.
        if (!text.fontEngine || text.glyphs.numGlyphs == 0)
            return;
        // Shared because a std::function must be copyable and TextRun is not.
        auto run = std::make_shared<const TextRun>(text);
        // Bypasses add(), which marks its commands as not being text.
        commands.push_back({[run, at](QPainter &p, Replay &) {
                                // Its ground, where the painter had one, came before it as a
                                // rectangle.
                                const Qt::BGMode mode = p.backgroundMode();
                                // The background mode is not recorded, so the target painter's own
                                // mode could otherwise fill a ground behind the glyphs.
                                p.setBackgroundMode(Qt::TransparentMode);
                                run->draw(p, at);
                                p.setBackgroundMode(mode);
                            },
                            true});
        QColor ink = m_pen.color();
        // Folds the painter's opacity into the colour: a pen alpha of 0.8 at opacity 0.5 gives
        // 0.4.
        ink.setAlphaF(ink.alphaF() * m_opacity);
        // `at` is the left end of the baseline, so the box starts one ascent above it. At (10, 50)
        // with ascent 12, descent 4 and width 60 it is 60 x 16 from (10, 38), before the transform
        // takes it to device pixels.
        const QRectF line(at.x(), at.y() - text.ascent.toReal(), text.width.toReal(),
                          (text.ascent + text.descent).toReal());
        texts.append({text.chars ? QString(text.chars, text.num_chars) : QString(), m_transform.mapRect(line), ink});
    }

private:
    void add(Command command) { commands.push_back({std::move(command), false}); }

    // The state at the point reached in the recording, used for the boxes and colours of text
    // runs; replays have their own in Replay.
    QTransform m_transform;
    QPen m_pen;
    qreal m_opacity = 1;
};

} // namespace recording

using recording::Replay;

class Recording::Page
{
public:
    // In logical pixels, unlike the commands and text boxes, which are in device pixels.
    QSizeF size;
    QColor ground;
    qreal devicePixelRatio = 1;
    std::vector<recording::Step> commands;
    QList<Recording::TextRun> texts; // in the recording's device pixels
};

QSizeF Recording::pageSize(int page) const
{
    // An index out of range gives an empty size, which picture() takes as a sign to return a null
    // image.
    return page >= 0 && page < pageCount() ? m_pages[page]->size : QSizeF();
}

QList<Recording::TextRun> Recording::textRuns(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const Page &recorded = *m_pages[page];
    const QTransform toPage = QTransform::fromScale(1 / recorded.devicePixelRatio, 1 / recorded.devicePixelRatio);
    QList<TextRun> runs = recorded.texts;
    // Scales copies of the runs, so the recording keeps its device pixels. At a ratio of 2, a box
    // 120 wide is returned as 60.
    for (TextRun &run : runs)
        run.box = toPage.mapRect(run.box);
    return runs;
}

// Places the page's top left corner at the origin of the painter's current coordinates and
// restores the painter's state at the end. The replay state is local, so a page can be drawn
// repeatedly without changing the recording.
void Recording::draw(int page, QPainter &painter, const DrawOptions &options) const
{
    if (page < 0 || page >= pageCount())
        return;
    const Page &recorded = *m_pages[page];
    painter.save();
    const QTransform pageTransform = painter.worldTransform();
    // Filled while the painter still works in logical pixels, before `base` is set; a fully
    // transparent ground is skipped.
    if (recorded.ground.alpha() > 0)
        painter.fillRect(QRectF(QPointF(0, 0), recorded.size), recorded.ground);
    // What the painter had set does not leak into the page.
    painter.setClipping(false);
    // The values a new painter starts with, for whatever the page draws before setting its own.
    painter.setPen(QPen());
    painter.setBrush(QBrush());
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Replay replay;
    replay.toPage = QTransform::fromScale(1 / recorded.devicePixelRatio, 1 / recorded.devicePixelRatio);
    // First to the page, then to the painter: at a ratio of 2 under a painter scaled by 3, device
    // pixel 100 becomes 50 and then 150.
    replay.base = replay.toPage * pageTransform;
    replay.pictureDensity = options.pictureDensity;
    // Covers drawings that come before the first recorded transform.
    painter.setWorldTransform(replay.base);
    for (const recording::Step &step : recorded.commands)
        if (options.text || !step.text)
            step.command(painter, replay);
    painter.restore();
}

QImage Recording::picture(int page, qreal devicePixelRatio) const
{
    const QSizeF size = pageSize(page);
    if (size.isEmpty())
        return {};
    // Rounds up so that a partly covered last pixel is kept: 300.5 gives 301. The small
    // subtraction keeps rounding noise such as 300.0000001 from adding an empty column or row.
    QImage image(QSize(int(std::ceil(size.width() * devicePixelRatio - 1e-6)),
                       int(std::ceil(size.height() * devicePixelRatio - 1e-6))),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, a painter on the image works in logical pixels, as draw() expects.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage has undefined pixels, which would show wherever the page paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(page, painter);
    painter.end();
    return image;
}

// The device a page is painted on: a picture's measures, a recording engine's pen.
class Recorder::Device : public QPaintDevice
{
public:
    explicit Device(qreal devicePixelRatio)
        : m_ratio(devicePixelRatio)
    { }

    // A new engine for each page, so that commands, text runs and the tracked pen, transform and
    // opacity do not carry over.
    void start(const QSizeF &size)
    {
        m_size = size;
        m_engine = std::make_unique<recording::RecordingEngine>();
    }
    // What was painted on the page: the commands, and the text runs among them.
    std::pair<std::vector<recording::Step>, QList<Recording::TextRun>> take()
    {
        std::pair<std::vector<recording::Step>, QList<Recording::TextRun>> taken;
        if (m_engine)
            taken = {std::move(m_engine->commands), std::move(m_engine->texts)};
        // Destroys the engine, so a painter on the page must have ended before the next
        // beginPage() or finish().
        m_engine.reset();
        return taken;
    }
    qreal ratio() const { return m_ratio; }

    // Null while no page is open, and QPainter cannot begin on the device then.
    QPaintEngine *paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Width and height are in device pixels: a page 794 wide at a ratio of 2 reports 1588.
        const int width = int(std::ceil(m_size.width() * m_ratio));
        const int height = int(std::ceil(m_size.height() * m_ratio));
        switch (metric) {
        case PdmWidth:
            return width;
        case PdmHeight:
            return height;
        case PdmWidthMM:
            // Back to logical pixels before the conversion: 1588 / 2 * 25.4 / 96 is about 210 mm,
            // whatever the ratio.
            return qRound(width / m_ratio * 25.4 / recording::kLogicalDpi);
        case PdmHeightMM:
            return qRound(height / m_ratio * 25.4 / recording::kLogicalDpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // Not multiplied by the ratio, since the painter's own scaling already applies it;
            // fonts would otherwise grow twice.
            return recording::kLogicalDpi;
        case PdmDevicePixelRatio:
            // Cuts off the fraction, so 1.5 gives 1; the scaled metric below carries it as a
            // fixed-point number.
            return int(m_ratio);
        case PdmDevicePixelRatioScaled:
            return int(m_ratio * QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    qreal m_ratio;
    QSizeF m_size;
    std::unique_ptr<recording::RecordingEngine> m_engine;
};

Recorder::Recorder(qreal devicePixelRatio)
    : m_device(std::make_unique<Device>(devicePixelRatio))
{ }

// Defined here, where Device is complete, because the unique_ptr has to be able to delete it.
Recorder::~Recorder() = default;

// Closes the page before, if there is one, and returns the same device for each page. The device
// stays the recorder's own, so it must not be deleted or used after the recorder is gone.
QPaintDevice *Recorder::beginPage(const QSizeF &size, const QColor &ground)
{
    closePage();
    m_page = std::make_shared<Recording::Page>();
    m_page->size = size;
    m_page->ground = ground;
    m_page->devicePixelRatio = m_device->ratio();
    m_device->start(size);
    return m_device.get();
}

void Recorder::closePage()
{
    // Makes the call harmless before the first page and after finish().
    if (!m_page)
        return;
    // The page gets its commands only here; until then they are in the device's engine.
    std::tie(m_page->commands, m_page->texts) = m_device->take();
    m_recording.m_pages.push_back(std::move(m_page));
    m_page.reset();
}

Recording Recorder::finish()
{
    closePage();
    // Leaves an empty recording behind, so the recorder can start another one with beginPage().
    return std::exchange(m_recording, Recording());
}

} // namespace kavoru::paper
