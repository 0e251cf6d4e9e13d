#pragma once

#include "core/failure.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class QIODevice;

namespace kavoru::pdf {

// A4 portrait in PostScript points (210 x 297 mm).
inline constexpr double kA4WidthPt = 595.2756;
inline constexpr double kA4HeightPt = 841.8898;

// A PDF that could not be made or written; what() tells why, with the system's reason where
// the system gave one. A file or folder that cannot be written has the cause FileAccess.
class PdfError : public DbError
{
public:
    explicit PdfError(const QString &message, FailureCause cause = FailureCause::Unexpected)
        : DbError(message, cause)
    { }
};

// Writes a one-page PDF of `pageSize` points without margins whose content is `image`, scaled
// to fit the page without distortion and centred. The image is embedded losslessly (Flate),
// its alpha as a soft mask. Throws PdfError.
void writeImagePage(const QImage &image, QIODevice &out, const QSizeF &pageSize = QSizeF(kA4WidthPt, kA4HeightPt));

// The same into a new file at `path` (created or truncated). A failed write leaves no file.
void writeImagePage(const QImage &image, const QString &path, const QSizeF &pageSize = QSizeF(kA4WidthPt, kA4HeightPt));

// A PDF of one page of `pageSize` per image, in order, each image placed on its page exactly
// as writeImagePage() places it. Throws PdfError (also for an empty list).
void writeImagePages(const QList<QImage> &pages, QIODevice &out,
                     const QSizeF &pageSize = QSizeF(kA4WidthPt, kA4HeightPt));
void writeImagePages(const QList<QImage> &pages, const QString &path,
                     const QSizeF &pageSize = QSizeF(kA4WidthPt, kA4HeightPt));

// Writes the bytes of a finished PDF into a new file at `path` (created or truncated). A failed
// write leaves no file. Throws PdfError (FileAccess).
void writeDocument(const QByteArray &document, const QString &path);

// Creates `folder` with its parents unless it is there; throws PdfError with the system's
// reason (no permission, read-only disk, ...) when it cannot.
void makeFolder(const QString &folder);

} // namespace kavoru::pdf
