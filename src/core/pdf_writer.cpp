#include "core/pdf_writer.h"

#include <QIODevice>
#include <QSaveFile>

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>

namespace kavoru::pdf {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t *c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

struct Sink {
    QIODevice *device;
    bool failed = false;
};

cairo_status_t writeChunk(void *closure, const unsigned char *data, unsigned int length)
{
    auto *sink = static_cast<Sink *>(closure);
    if (sink->device->write(reinterpret_cast<const char *>(data), length) != qint64(length)) {
        sink->failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const char *what)
{
    if (status != CAIRO_STATUS_SUCCESS)
        throw PdfError(std::string(what) + ": " + cairo_status_to_string(status));
}

} // namespace

void writeImagePage(const QImage &image, QIODevice &out, const QSizeF &pageSize)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw PdfError("the image is empty");
    // cairo's ARGB32 is Qt's premultiplied ARGB32 in native byte order: share the pixels.
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        throw PdfError("the image could not be converted");
    if (pixels.bytesPerLine() != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixels.width()))
        throw PdfError("unexpected image stride");

    Sink sink{&out};
    // The source surface must outlive the finished PDF: cairo reads it when the page is
    // written out, and would copy it if it went away first.
    Surface source(cairo_image_surface_create_for_data(
        const_cast<uchar *>(pixels.constBits()), CAIRO_FORMAT_ARGB32, pixels.width(),
        pixels.height(), static_cast<int>(pixels.bytesPerLine())));
    check(cairo_surface_status(source.get()), "image surface");

    Surface document(cairo_pdf_surface_create_for_stream(writeChunk, &sink, pageSize.width(),
                                                         pageSize.height()));
    check(cairo_surface_status(document.get()), "PDF surface");
    {
        Context cr(cairo_create(document.get()));
        const double scale = std::min(pageSize.width() / pixels.width(),
                                      pageSize.height() / pixels.height());
        const double drawnWidth = pixels.width() * scale;
        const double drawnHeight = pixels.height() * scale;
        cairo_translate(cr.get(), (pageSize.width() - drawnWidth) / 2.0,
                        (pageSize.height() - drawnHeight) / 2.0);
        cairo_scale(cr.get(), scale, scale);
        cairo_set_source_surface(cr.get(), source.get(), 0, 0);
        cairo_paint(cr.get());
        check(cairo_status(cr.get()), "drawing the page");
    }
    cairo_surface_finish(document.get());
    if (sink.failed)
        throw PdfError(out.errorString().isEmpty() ? std::string("write error")
                                                   : out.errorString().toStdString());
    check(cairo_surface_status(document.get()), "writing the PDF");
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
