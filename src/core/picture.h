#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace kavoru::picture {

// The most memory one decoded picture may take. Above it the image reader refuses the
// picture instead of allocating it; a picture is read at the size it is shown, so only a
// picture whose format cannot be read reduced comes near it.
inline constexpr int kAllocationLimitMb = 128;

// Sets the image reader's memory limit for the whole program (once; safe from any thread).
void applyAllocationLimit();

// What reading a chosen picture gave.
struct Read {
    enum class Problem {
        None,
        Missing,      // no file at the path
        NotAPicture,  // the file is not a picture in a format the program reads
        TooLarge,     // decoding it would exceed kAllocationLimitMb
        Unreadable,   // a picture whose data is damaged or cannot be read
    };
    Problem problem = Problem::None;
    QImage image;     // null unless problem is None
    QSize fullSize;   // the picture's own size, when its header could be read
    QString details;  // the reader's own text, for the log
};

// Reads the picture at `path` (a local path) reduced to the size it is shown at: to cover
// `shown` with `mode` (Qt::KeepAspectRatioByExpanding) or fit in it (Qt::KeepAspectRatio),
// never enlarged; an empty `shown` reads it at its own size. The reduction happens while
// decoding where the format allows (JPEG), so a huge photograph never exists at full size.
// Turns the picture as its EXIF orientation says. Never throws; runs off the UI thread.
Read readScaled(const QString &path, const QSize &shown, Qt::AspectRatioMode mode);

// Why a chosen picture is refused, in the active language (empty when it is not).
QString refusalText(const Read &read);

} // namespace kavoru::picture
