#include "core/picture.h"

#include "core/translations.h"

#include <QFileInfo>
#include <QImageReader>

#include <mutex>

namespace kavoru::picture {

void applyAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

Read readScaled(const QString &path, const QSize &shown, Qt::AspectRatioMode mode)
{
    applyAllocationLimit();
    Read result;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        result.problem = Read::Problem::Missing;
        result.details = path + QStringLiteral(": no such file");
        return result;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The reader guesses the format from the content, not only from the name.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.problem = reader.error() == QImageReader::FileNotFoundError
                             || reader.error() == QImageReader::DeviceError
                             ? Read::Problem::Unreadable
                             : Read::Problem::NotAPicture;
        result.details = path + QStringLiteral(": ") + reader.errorString();
        return result;
    }
    const QSize size = reader.size();
    result.fullSize = size;
    if (size.isValid() && !shown.isEmpty()) {
        const QSize scaled = size.scaled(shown, mode);
        if (scaled.width() < size.width() && scaled.height() < size.height())
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        // The reader says only that it could not read: a picture whose decoded size is above
        // the limit is told apart by its header's size.
        const qint64 bytes = size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
        result.problem = bytes > qint64(kAllocationLimitMb) * 1024 * 1024 ? Read::Problem::TooLarge
                                                                          : Read::Problem::Unreadable;
        result.details = path + QStringLiteral(": ") + reader.errorString();
        return result;
    }
    result.image = std::move(image);
    return result;
}

QString refusalText(const Read &read)
{
    switch (read.problem) {
    case Read::Problem::None:
        return {};
    case Read::Problem::Missing:
        return i18n::tr("picture_missing");
    case Read::Problem::NotAPicture:
        return i18n::tr("picture_not_a_picture");
    case Read::Problem::TooLarge:
        return i18n::tr("picture_too_large")
            .arg(i18n::isolateLeftToRight(QStringLiteral("%1 × %2").arg(read.fullSize.width()).arg(read.fullSize.height())));
    case Read::Problem::Unreadable:
        return i18n::tr("picture_unreadable");
    }
    return {};
}

} // namespace kavoru::picture
