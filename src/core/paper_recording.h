#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QSizeF>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace kavoru::paper {

// How a recorded page is drawn again: with its text or without (what stands behind the text),
// and its pictures at most `pictureDensity` pixels a logical pixel of the page where they were
// painted (0: at the resolution they were painted with).
struct DrawOptions {
    bool text = true;
    qreal pictureDensity = 0;
};

// Pages painted once and drawn again on any painter exactly as they were painted: paths,
// rectangles and lines, pictures, and text as the glyphs it was shaped into together with the
// characters they show (so a PDF made from it holds the text). A PDF, a printer and a picture
// drawn from one recording show the same page.
//
// Text keeps the font engines it was shaped with, which belong to the thread that painted:
// a recording is made, drawn and let go on that thread (the UI thread). Copies share the pages.
class Recording
{
public:
    class Page;

    int pageCount() const { return int(m_pages.size()); }
    bool isEmpty() const { return m_pages.empty(); }
    // A page's size in logical pixels (its width and height may be fractional).
    QSizeF pageSize(int page) const;

    // Draws page `page` on `painter`, in the page's own coordinates (logical pixels from its top
    // left corner) mapped by the painter's current transform: its ground first, then what was
    // painted. The painter is left as it was found.
    void draw(int page, QPainter &painter, const DrawOptions &options = {}) const;

    // A run of text as painted: its characters, the box of its line in page coordinates and its
    // ink (the pen's colour, the painter's opacity in its alpha).
    struct TextRun {
        QString text;
        QRectF box;
        QColor ink;
    };
    QList<TextRun> textRuns(int page) const;
    // Page `page` as a picture of `devicePixelRatio` device pixels per logical pixel (its size
    // rounded up to whole device pixels); what nothing painted stays transparent.
    QImage picture(int page, qreal devicePixelRatio) const;

private:
    friend class Recorder;
    std::vector<std::shared_ptr<const Page>> m_pages;
};

// Records pages: for each page, beginPage() gives the device to paint it on (a QPainter on it,
// QWidget::render, the painter ended), and finish() hands over the recording. Widgets paint on
// it as on a picture of `devicePixelRatio` device pixels per logical pixel (their pictures and
// icons at that resolution), at 96 logical pixels per inch.
class Recorder
{
public:
    explicit Recorder(qreal devicePixelRatio = 3.0);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // A new page of `size` logical pixels over `ground` (transparent: nothing under what is
    // painted). The device serves until the next beginPage() or finish(); a painter on it ends
    // before then.
    QPaintDevice *beginPage(const QSizeF &size, const QColor &ground = Qt::transparent);
    Recording finish();

private:
    class Device;
    void closePage();
    std::unique_ptr<Device> m_device;
    std::shared_ptr<Recording::Page> m_page;
    Recording m_recording;
};

} // namespace kavoru::paper
