#include "core/pdf_writer.h"

#include "core/async.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QCoreApplication>
#include <QIODevice>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>
#include <utility>

namespace kavoru::pdf {
namespace {

// Fast Flate: the output is lossless at any level; higher levels only shrink the file a little
// more at several times the cost.
constexpr int kCompressionLevel = 1;

// A PDF number without trailing zeros: "595.2756", "12.701525", "0".
QByteArray number(double value, int decimals)
{
    QByteArray text = QByteArray::number(value, 'f', decimals);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    if (text == "-0")
        text = "0";
    return text;
}

// A zlib stream (what /FlateDecode reads): qCompress's output without its length prefix.
QByteArray flate(const QByteArray &data)
{
    QByteArray compressed = qCompress(data, kCompressionLevel);
    if (compressed.size() < 4)
        throw PdfError(QStringLiteral("compression failed"));
    return compressed.mid(4);
}

struct Planes {
    QByteArray rgb;   // 3 bytes per pixel, not premultiplied
    QByteArray alpha; // 1 byte per pixel
};

// Fresh memory the size of a page's planes (about 32 MB at 3x) costs more to map than the
// planes cost to fill, so one set is kept from one PDF to the next, lent to one writer at a
// time, and let go a while after the last PDF.
class PlanesCache
{
public:
    Planes take()
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        return std::exchange(m_planes, Planes());
    }

    void giveBack(Planes planes)
    {
        std::lock_guard lock(m_mutex);
        if (planes.rgb.capacity() >= m_planes.rgb.capacity())
            m_planes = std::move(planes);
        const quint64 generation = ++m_generation;
        // Without an event loop (a tool, a test) the planes stay until the next PDF.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            queueOnThreadOf(app, [this, generation, app] {
                QTimer::singleShot(kKeepMs, app, [this, generation] { releaseIfUnused(generation); });
            });
        }
    }

private:
    static constexpr int kKeepMs = 60 * 1000;

    void releaseIfUnused(quint64 generation)
    {
        std::lock_guard lock(m_mutex);
        if (generation == m_generation)
            m_planes = Planes();
    }

    std::mutex m_mutex;
    Planes m_planes;
    quint64 m_generation = 0;
};

PlanesCache &planesCache()
{
    static PlanesCache cache;
    return cache;
}

// Rows [first, last) of a premultiplied ARGB32 image into the planes.
bool splitRows(const QImage &image, int first, int last, Planes &planes)
{
    const int width = image.width();
    bool opaque = true;
    uchar *rgb = reinterpret_cast<uchar *>(planes.rgb.data()) + qsizetype(first) * width * 3;
    uchar *alpha = reinterpret_cast<uchar *>(planes.alpha.data()) + qsizetype(first) * width;
    for (int y = first; y < last; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const uint a = qAlpha(pixel);
            const QRgb plain = a == 255 ? pixel : qUnpremultiply(pixel);
            *rgb++ = uchar(qRed(plain));
            *rgb++ = uchar(qGreen(plain));
            *rgb++ = uchar(qBlue(plain));
            *alpha++ = uchar(a);
            opaque = opaque && a == 255;
        }
    }
    return opaque;
}

// The device's reason for a failure; QIODevice says "Unknown error" when it has none.
QString deviceError(const QIODevice &device)
{
    const QString reason = device.errorString();
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (reason.isEmpty() || (file && file->error() == QFileDevice::NoError))
        return QStringLiteral("write error");
    return reason;
}

class Writer
{
public:
    explicit Writer(QIODevice &out)
        : m_out(out)
    { }

    // A short write is followed by another for the rest: a full disk shows as a short write
    // first and only the next write reports the system's reason.
    void raw(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const qint64 n = m_out.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0)
                throw PdfError(deviceError(m_out), FailureCause::FileAccess);
            done += n;
        }
        m_written += bytes.size();
    }

    // Object `n` with a dictionary and, optionally, a stream.
    void object(int n, const QByteArray &dictionary, const QByteArray *stream = nullptr)
    {
        if (m_offsets.size() < n)
            m_offsets.resize(n);
        m_offsets[n - 1] = m_written;
        QByteArray entries = dictionary;
        if (stream)
            entries += (entries.isEmpty() ? "/Length " : " /Length ") + QByteArray::number(stream->size());
        const QByteArray head = QByteArray::number(n) + " 0 obj\n<< " + entries + " >>\n";
        raw(head);
        if (stream) {
            raw("stream\n");
            raw(*stream);
            raw("\nendstream\n");
        }
        raw("endobj\n");
    }

    void finish(int root)
    {
        const qint64 xref = m_written;
        QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 offset : m_offsets)
            table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " + QByteArray::number(root)
                 + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        raw(table);
    }

private:
    QIODevice &m_out;
    qint64 m_written = 0;
    QList<qint64> m_offsets;
};

struct EncodedImage {
    int width = 0;
    int height = 0;
    bool opaque = true;
    QByteArray rgb;  // Flate stream of the colour plane
    QByteArray mask; // Flate stream of the alpha plane, empty when opaque
};

// `planes` is scratch room, kept by the caller for the next page of the same size.
EncodedImage encodeImage(const QImage &image, Planes &planes)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw PdfError(QStringLiteral("the image is empty"));
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        throw PdfError(QStringLiteral("the image could not be converted"));
    EncodedImage encoded;
    encoded.width = pixels.width();
    encoded.height = pixels.height();
    const int width = encoded.width;
    const int height = encoded.height;

    // Colour and alpha planes, built and compressed on two threads: the work is about the
    // same for each half of the picture.
    planes.rgb.resize(qsizetype(width) * height * 3);
    planes.alpha.resize(qsizetype(width) * height);
    if (planes.rgb.size() != qsizetype(width) * height * 3 || planes.alpha.size() != qsizetype(width) * height)
        throw PdfError(QStringLiteral("not enough memory for the image"));
    // The futures of std::async wait for their threads when they go, also when this thread
    // throws: the helper threads read `pixels` and `planes`.
    const int middle = height / 2;
    std::future<bool> top = std::async(std::launch::async, [&] { return splitRows(pixels, 0, middle, planes); });
    const bool bottomOpaque = splitRows(pixels, middle, height, planes);
    encoded.opaque = top.get() && bottomOpaque;

    std::future<QByteArray> alphaStream;
    if (!encoded.opaque)
        alphaStream = std::async(std::launch::async, [&] { return flate(planes.alpha); });
    encoded.rgb = flate(planes.rgb);
    if (!encoded.opaque)
        encoded.mask = alphaStream.get();
    return encoded;
}

// Makes a PDF file at `path` with `write`; a failed write leaves no file.
template <typename Write> void writeFile(const QString &path, Write &&write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PdfError(QStringLiteral("%1: %2").arg(path, file.errorString()), FailureCause::FileAccess);
    try {
        write(file);
    } catch (const PdfError &e) {
        // QSaveFile forgets a write error when it is committed; the reason is in `e`.
        file.cancelWriting();
        throw PdfError(QStringLiteral("%1: %2").arg(path, e.message()), e.cause());
    }
    if (!file.commit())
        throw PdfError(QStringLiteral("%1: %2").arg(path, deviceError(file)), FailureCause::FileAccess);
}

} // namespace

void writeImagePages(const QList<QImage> &pages, QIODevice &out, const QSizeF &pageSize)
{
    if (pages.isEmpty())
        throw PdfError(QStringLiteral("there is no page"));
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0))
        throw PdfError(QStringLiteral("the page has no size"));
    for (const QImage &image : pages)
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            throw PdfError(QStringLiteral("the image is empty"));

    const QByteArray mediaBox = "[0 0 " + number(pageSize.width(), 4) + ' ' + number(pageSize.height(), 4) + ']';
    Writer pdf(out);
    pdf.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    pdf.object(1, "/Type /Catalog /Pages 2 0 R");
    // Each page in turn, so that only one page's planes are held at a time; the page tree
    // that lists them comes last.
    QByteArray kids;
    int next = 3;
    // One set of planes serves every page: the pages of a prescription are of one size, and
    // fresh room of that size for each page costs more to map than to fill.
    Planes planes = planesCache().take();
    const auto keepPlanes = qScopeGuard([&planes] { planesCache().giveBack(std::move(planes)); });
    for (const QImage &image : pages) {
        const EncodedImage encoded = encodeImage(image, planes);
        const int page = next;
        const int contents = page + 1;
        const int picture = page + 2;
        const int mask = page + 3;
        next = encoded.opaque ? page + 3 : page + 4;

        // The picture scaled to fit the page without distortion, centred.
        const double scale = std::min(pageSize.width() / encoded.width, pageSize.height() / encoded.height);
        const double drawnWidth = encoded.width * scale;
        const double drawnHeight = encoded.height * scale;
        const QByteArray content = "q " + number(drawnWidth, 6) + " 0 0 " + number(drawnHeight, 6) + ' '
                                   + number((pageSize.width() - drawnWidth) / 2, 6) + ' '
                                   + number((pageSize.height() - drawnHeight) / 2, 6) + " cm /Im0 Do Q\n";
        const QByteArray size =
            " /Width " + QByteArray::number(encoded.width) + " /Height " + QByteArray::number(encoded.height);
        const QByteArray ref = " 0 R";

        kids += (kids.isEmpty() ? "" : " ") + QByteArray::number(page) + ref;
        pdf.object(page, "/Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources << /XObject << /Im0 "
                             + QByteArray::number(picture) + ref + " >> >> /Contents " + QByteArray::number(contents)
                             + ref);
        pdf.object(contents, QByteArray(), &content);
        pdf.object(picture,
                   "/Type /XObject /Subtype /Image" + size
                       + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true"
                         " /Filter /FlateDecode"
                       + (encoded.opaque ? QByteArray() : " /SMask " + QByteArray::number(mask) + ref),
                   &encoded.rgb);
        if (!encoded.opaque)
            pdf.object(mask,
                       "/Type /XObject /Subtype /Image" + size
                           + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                       &encoded.mask);
    }
    pdf.object(2, "/Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()));
    pdf.finish(1);
}

void writeDocument(const QByteArray &document, const QString &path)
{
    writeFile(path, [&](QIODevice &file) {
        if (file.write(document) != document.size())
            throw PdfError(deviceError(file), FailureCause::FileAccess);
    });
}

void writeImagePages(const QList<QImage> &pages, const QString &path, const QSizeF &pageSize)
{
    writeFile(path, [&](QIODevice &file) { writeImagePages(pages, file, pageSize); });
}

void writeImagePage(const QImage &image, QIODevice &out, const QSizeF &pageSize)
{
    writeImagePages({image}, out, pageSize);
}

void writeImagePage(const QImage &image, const QString &path, const QSizeF &pageSize)
{
    writeImagePages({image}, path, pageSize);
}

void makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error || !QFileInfo(folder).isDir()) {
        const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder");
        throw PdfError(QStringLiteral("cannot create the folder %1: %2").arg(folder, reason), FailureCause::FileAccess);
    }
}

} // namespace kavoru::pdf
