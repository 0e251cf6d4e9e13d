#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kavoru::picture {

// The largest picture the program takes, in pixels (width times height): 50 megapixels, more
// than any camera of a clinic gives and far more than an A4 sheet shows. Its size is read from
// the picture's header; a larger picture is refused before any of it is decoded.
inline constexpr qint64 kMaxPixels = 50'000'000;

// The most memory one decoded picture may take. A picture within kMaxPixels fits it in every
// format the program reads (8 bytes a pixel at most); above it the image reader refuses the
// picture instead of allocating it.
inline constexpr int kAllocationLimitMb = 512;

// Sets the image reader's memory limit for the whole program (once; safe from any thread).
void applyAllocationLimit();

// What reading a chosen picture gave.
struct Read {
    enum class Problem {
        None,
        Missing,     // no file at the path
        NotAPicture, // the file is not a picture in a format the program reads
        TooLarge,    // more than kMaxPixels, or decoding it would exceed kAllocationLimitMb
        Damaged,     // a PNG, JPEG or BMP whose file ends before the picture does (cut short)
        Unreadable,  // a picture whose data is damaged or cannot be read
    };
    Problem problem = Problem::None;
    QImage image;    // null unless problem is None
    QSize fullSize;  // the picture's own size, when its header could be read
    QString details; // the reader's own text, for the log
};

// Reads the picture at `path` (a local path) reduced to the size it is shown at: to cover
// `shown` with `mode` (Qt::KeepAspectRatioByExpanding) or fit in it (Qt::KeepAspectRatio),
// never enlarged; an empty `shown` reads it at its own size. Its size comes from the header
// first: above kMaxPixels it is refused (TooLarge) without being decoded. A PNG, JPEG or BMP
// whose data stop before the picture's end (isCutShort) is Damaged, never shown half grey. The
// reduction happens while decoding where the format allows (JPEG), so a huge photograph never
// exists at full size. Turns the picture as its EXIF orientation says.
//
// A picture read is kept, reduced, for the program's lifetime (up to a memory budget, the
// least recently used going first): the same file (same path, size and modification time)
// read again for the same size and mode is not decoded again. Never throws; runs off the UI
// thread; safe from several threads at once.
Read readScaled(const QString &path, const QSize &shown, Qt::AspectRatioMode mode);

// How many pictures readScaled() has decoded so far (the ones it found kept not counted).
int decodeCount();

// Whether `bytes`, a PNG, JPEG or BMP file, ends before its picture does: a PNG without its
// IEND chunk (or with a chunk cut off), a JPEG without its end-of-image marker after the last
// scan, a BMP shorter than the rows its header promises (or, compressed, than the file size it
// states). Other formats are never cut short here (their reader says so).
bool isCutShort(const QByteArray &bytes);

// Why a chosen picture is refused, in the active language (empty when it is not).
QString refusalText(const Read &read);

} // namespace kavoru::picture
