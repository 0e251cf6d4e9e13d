#include "core/pdf_writer.h"

#include <QIODevice>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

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
        throw PdfError("compression failed");
    return compressed.mid(4);
}

struct Planes {
    QByteArray rgb;   // 3 bytes per pixel, not premultiplied
    QByteArray alpha; // 1 byte per pixel
};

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

class Writer
{
public:
    explicit Writer(QIODevice &out)
        : m_out(out)
    {
    }

    void raw(const QByteArray &bytes)
    {
        if (m_out.write(bytes) != bytes.size())
            throw PdfError(m_out.errorString().isEmpty() ? std::string("write error")
                                                         : m_out.errorString().toStdString());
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
        table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root "
                 + QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(xref)
                 + "\n%%EOF\n";
        raw(table);
    }

private:
    QIODevice &m_out;
    qint64 m_written = 0;
    QList<qint64> m_offsets;
};

} // namespace

namespace {

// One page's picture, compressed and placed.
struct PageImage {
    int width = 0;
    int height = 0;
    bool opaque = true;
    QByteArray rgbStream;
    QByteArray maskStream;
    QByteArray content;
};

PageImage preparePage(const QImage &image, const QSizeF &pageSize)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw PdfError("the image is empty");
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        throw PdfError("the image could not be converted");
    PageImage page;
    page.width = pixels.width();
    page.height = pixels.height();
    const int width = page.width;
    const int height = page.height;

    // Colour and alpha planes, built and compressed on two threads: the work is about the
    // same for each half of the picture.
    Planes planes;
    planes.rgb.resize(qsizetype(width) * height * 3);
    planes.alpha.resize(qsizetype(width) * height);
    if (planes.rgb.size() != qsizetype(width) * height * 3 || planes.alpha.size() != qsizetype(width) * height)
        throw PdfError("not enough memory for the image");
    QThreadPool *pool = QThreadPool::globalInstance();
    const int middle = height / 2;
    QFuture<bool> top = QtConcurrent::run(pool, [&] { return splitRows(pixels, 0, middle, planes); });
    const bool bottomOpaque = splitRows(pixels, middle, height, planes);
    page.opaque = top.result() && bottomOpaque;

    QFuture<QByteArray> alphaStream;
    // The helper thread reads `planes`: it must be done before they go, also when this thread
    // throws.
    const auto joinHelper = qScopeGuard([&alphaStream] { alphaStream.waitForFinished(); });
    if (!page.opaque)
        alphaStream = QtConcurrent::run(pool, [&] { return flate(planes.alpha); });
    page.rgbStream = flate(planes.rgb);
    page.maskStream = page.opaque ? QByteArray() : alphaStream.result();

    // The picture scaled to fit the page without distortion, centred.
    const double scale = std::min(pageSize.width() / width, pageSize.height() / height);
    const double drawnWidth = width * scale;
    const double drawnHeight = height * scale;
    page.content = "q " + number(drawnWidth, 6) + " 0 0 " + number(drawnHeight, 6) + ' '
                   + number((pageSize.width() - drawnWidth) / 2, 6) + ' '
                   + number((pageSize.height() - drawnHeight) / 2, 6) + " cm /Im0 Do Q\n";
    return page;
}

} // namespace

void writeImagePages(const QList<QImage> &images, QIODevice &out, const QSizeF &pageSize)
{
    if (images.isEmpty())
        throw PdfError("there is no page");
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0))
        throw PdfError("the page has no size");

    // Objects: 1 catalogue, 2 page tree (written last, when its kids are known), then per
    // page its page, content, image and, when the picture is not opaque, soft mask.
    Writer pdf(out);
    pdf.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    pdf.object(1, "/Type /Catalog /Pages 2 0 R");
    int next = 3;
    QByteArray kids;
    for (const QImage &image : images) {
        const PageImage page = preparePage(image, pageSize);
        const int n = next;
        next += page.opaque ? 3 : 4;
        kids += (kids.isEmpty() ? "" : " ") + QByteArray::number(n) + " 0 R";
        const QByteArray size =
            " /Width " + QByteArray::number(page.width) + " /Height " + QByteArray::number(page.height);
        pdf.object(n, "/Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(pageSize.width(), 4) + ' '
                          + number(pageSize.height(), 4) + "] /Resources << /XObject << /Im0 "
                          + QByteArray::number(n + 2) + " 0 R >> >> /Contents "
                          + QByteArray::number(n + 1) + " 0 R");
        pdf.object(n + 1, QByteArray(), &page.content);
        pdf.object(n + 2, "/Type /XObject /Subtype /Image" + size
                              + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true"
                                " /Filter /FlateDecode"
                              + (page.opaque ? QByteArray()
                                             : " /SMask " + QByteArray::number(n + 3) + " 0 R"),
                   &page.rgbStream);
        if (!page.opaque)
            pdf.object(n + 3, "/Type /XObject /Subtype /Image" + size
                                  + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                       &page.maskStream);
    }
    pdf.object(2, "/Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(images.size()));
    pdf.finish(1);
}

void writeImagePage(const QImage &image, QIODevice &out, const QSizeF &pageSize)
{
    writeImagePages({image}, out, pageSize);
}

void writeImagePages(const QList<QImage> &images, const QString &path, const QSizeF &pageSize)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PdfError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    writeImagePages(images, file, pageSize);
    if (!file.commit())
        throw PdfError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

void writeImagePage(const QImage &image, const QString &path, const QSizeF &pageSize)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PdfError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    writeImagePage(image, file, pageSize);
    if (!file.commit())
        throw PdfError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace kavoru::pdf
