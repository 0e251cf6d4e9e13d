/*
 * Turns a picture file into an image no larger than its use needs, or into a refusal with its
 * reason. A read looks in a shared cache first; on a miss it checks the header, loads the whole
 * file, walks its structure to see whether it was cut short, and only then decodes from memory.
 * The cache and its mutex are shared by the callers, and the lock is held for lookup and insertion
 * but not while decoding. A refusal is returned before anything is cached, so a later call tries
 * the file again.
 */
#include "core/picture.h"

#include "core/translations.h"

#include <QBuffer>
#include <QCache>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <atomic>
#include <mutex>

namespace kavoru::picture {

namespace {

constexpr qint64 kCacheBudgetBytes = 96ll * 1024 * 1024;

// One reading of one file for one use.
struct Key {
    // Size and modification time stand beside the path so that a rewritten file misses its old
    // entry, which stays until newer ones push it out.
    QString path;
    qint64 bytes = 0;
    qint64 modified = 0;
    QSize shown;
    int mode = 0;
    friend bool operator==(const Key &, const Key &) = default;
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.path, key.bytes, key.modified, key.shown.width(), key.shown.height(), key.mode);
}

struct Kept {
    QImage image;
    QSize fullSize;
};

// Lookups need the lock too: QCache reorders its entries on each hit.
std::mutex g_cacheMutex;
QCache<Key, Kept> &cache()
{
    // The budget comes to 98304 KiB; QCache drops an entry costing more than that at once.
    static QCache<Key, Kept> kept(kCacheBudgetBytes / 1024); // cost in KiB
    return kept;
}
std::atomic<int> g_decoded{0};

// The caller makes sure that four bytes exist from `at`; 00 00 00 0D gives 13.
quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

int bigEndian16(const QByteArray &bytes, qsizetype at)
{
    return (uchar(bytes.at(at)) << 8) | uchar(bytes.at(at + 1));
}

// Walks the chunks after the signature up to IEND.
bool pngCutShort(const QByteArray &bytes)
{
    qsizetype at = 8;
    for (;;) {
        if (bytes.size() - at < 12) // length, type, CRC of the next chunk
            return true;
        const quint32 length = bigEndian32(bytes, at);
        // The 12 bytes are known to be there, so the subtraction cannot go negative, and no sum
        // with an untrusted length can overflow.
        if (length > 0x7FFFFFFFu || qint64(bytes.size()) - at - 12 < qint64(length))
            return true;
        if (bytes.mid(at + 4, 4) == "IEND")
            return false;
        // A first chunk of length 13 moves `at` from 8 to 33, where the next length begins.
        at += 12 + qsizetype(length);
    }
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

int littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return uchar(bytes.at(at)) | (uchar(bytes.at(at + 1)) << 8);
}

// The rows an uncompressed bitmap's header promises after its pixel offset, or for a compressed
// one the file size its header states.
bool bmpCutShort(const QByteArray &bytes)
{
    // The 14-byte file header plus the smallest info header of 12 bytes; the reads up to offset 25
    // rely on it.
    if (bytes.size() < 26)
        return true;
    const qint64 stated = littleEndian32(bytes, 2);
    const qint64 offset = littleEndian32(bytes, 10);
    const quint32 headerSize = littleEndian32(bytes, 14);
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // the oldest header: 16-bit sizes, never compressed
        width = littleEndian16(bytes, 18);
        height = littleEndian16(bytes, 20);
        bits = littleEndian16(bytes, 24);
    } else {
        if (bytes.size() < 34)
            return true;
        width = qint32(littleEndian32(bytes, 18));
        // Signed, because a negative height marks rows stored top down; the row count below takes
        // its absolute value.
        height = qint32(littleEndian32(bytes, 22));
        bits = littleEndian16(bytes, 28);
        compression = littleEndian32(bytes, 30);
    }
    if (compression == 0 || compression == 3 || compression == 6) { // rows as they are
        // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
        // 3 units, so 12 bytes.
        const qint64 rowBytes = (qAbs(width) * bits + 31) / 32 * 4;
        return qint64(bytes.size()) < offset + rowBytes * qAbs(height);
    }
    // A stated size of 0 says nothing, so such a file passes and the decoder decides.
    return stated > 0 && qint64(bytes.size()) < stated;
}

// Walks the marker segments, and the entropy-coded data after each start of scan, up to the
// end-of-image marker.
bool jpegCutShort(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    qsizetype at = 2;
    for (;;) {
        if (at >= n || uchar(bytes.at(at)) != 0xFF)
            return true;
        while (at < n && uchar(bytes.at(at)) == 0xFF) // fill bytes
            ++at;
        if (at >= n)
            return true;
        const uchar marker = uchar(bytes.at(at++));
        if (marker == 0xD9) // end of image
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) // no segment
            continue;
        if (n - at < 2)
            return true;
        const int length = bigEndian16(bytes, at);
        if (length < 2 || n - at < length)
            return true;
        // The length counts its own two bytes, and `at` still stands on them, so this lands right
        // on the next marker.
        at += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: up to a marker other than a stuffed zero or a restart.
        for (;;) {
            at = bytes.indexOf(char(0xFF), at);
            if (at < 0 || at + 1 >= n)
                return true;
            const uchar next = uchar(bytes.at(at + 1));
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
                continue;
            }
            if (next == 0xFF) { // a fill byte before a marker
                // One step only: the second 0xFF may itself begin the marker and has to be looked
                // at again.
                ++at;
                continue;
            }
            // `at` stays on the marker's 0xFF, where the outer loop expects it, so files with
            // several scans are followed through each one.
            break;
        }
    }
}

Read refused(Read::Problem problem, const QString &details, QSize fullSize = {})
{
    Read result;
    result.problem = problem;
    result.details = details;
    result.fullSize = fullSize;
    return result;
}

} // namespace

void applyAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

int decodeCount()
{
    return g_decoded.load();
}

// The matched signature guarantees the bytes that the PNG and JPEG walks skip at their start.
// Formats without a check here count as whole.
bool isCutShort(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return pngCutShort(bytes);
    if (bytes.startsWith("\xFF\xD8"))
        return jpegCutShort(bytes);
    if (bytes.startsWith("BM"))
        return bmpCutShort(bytes);
    return false;
}

Read readScaled(const QString &path, const QSize &shown, Qt::AspectRatioMode mode)
{
    applyAllocationLimit();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return refused(Read::Problem::Missing, path + QStringLiteral(": no such file"));

    // Stamps are taken before the file is read, so content replaced meanwhile is not found under
    // the newer stamps. Empty sizes become one value, so 0 x 0 and an invalid size share an entry.
    const Key key{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch(),
                  shown.isEmpty() ? QSize() : shown, int(mode)};
    {
        const std::lock_guard lock(g_cacheMutex);
        // The entry belongs to the cache and may be evicted once the lock is released, so its
        // image, a cheap shared copy, is taken here.
        if (const Kept *kept = cache().object(key)) {
            Read result;
            result.image = kept->image;
            result.fullSize = kept->fullSize;
            return result;
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(Read::Problem::Unreadable, path + QStringLiteral(": ") + file.errorString());
    QImageReader header(&file);
    header.setAutoTransform(true);
    // The reader guesses the format from the content, not only from the name.
    header.setDecideFormatFromContent(true);
    if (!header.canRead()) {
        return refused(header.error() == QImageReader::DeviceError ? Read::Problem::Unreadable
                                                                   : Read::Problem::NotAPicture,
                       path + QStringLiteral(": ") + header.errorString());
    }
    const QSize size = header.size();
    const QImage::Format format = header.imageFormat();
    const QByteArray formatName = header.format();
    // Widened before multiplying: 50000 x 50000 would overflow an int. A header without a size
    // passes and is left to the decoder.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        return refused(Read::Problem::TooLarge,
                       path + QStringLiteral(": %1 x %2 pixels").arg(size.width()).arg(size.height()), size);

    // The whole file once: checked for an end, then decoded from memory (a share is read once).
    file.seek(0);
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even on failure; without this test an interrupted read would
    // be reported as a damaged picture.
    if (file.error() != QFileDevice::NoError)
        return refused(Read::Problem::Unreadable, path + QStringLiteral(": ") + file.errorString(), size);
    file.close();
    if (isCutShort(bytes))
        return refused(Read::Problem::Damaged,
                       path + QStringLiteral(": the file ends before the picture (%1 bytes)").arg(bytes.size()), size);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatName);
    reader.setAutoTransform(true);
    if (size.isValid() && !shown.isEmpty()) {
        const QSize scaled = size.scaled(shown, mode);
        // Only shrinks: 4000 x 3000 shown in 800 x 800, aspect kept, decodes at 800 x 600, while
        // 400 x 300 stays as it is. A 10000 x 3 strip fitted into 100 x 100 would round to 100 x
        // 0, hence the minimum of one pixel.
        if (scaled.width() < size.width() && scaled.height() < size.height())
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    // Counts attempts, failed ones included; cache hits never get here.
    ++g_decoded;
    QImage image = reader.read();
    if (image.isNull()) {
        // The reader says only that it could not read: a picture whose decoded size is above
        // the memory limit is told apart by its header's size and pixel format.
        const int bits = format != QImage::Format_Invalid ? QImage::toPixelFormat(format).bitsPerPixel() : 32;
        // At least 4 bytes a pixel are assumed: 10000 x 8000 in 8-bit grey counts as 320,000,000
        // bytes. An unknown size counts as 0 and so ends as Unreadable.
        const qint64 decoded = size.isValid() ? qint64(size.width()) * size.height() * qMax(bits, 32) / 8 : 0;
        return refused(decoded > qint64(kAllocationLimitMb) * 1024 * 1024 ? Read::Problem::TooLarge
                                                                          : Read::Problem::Unreadable,
                       path + QStringLiteral(": ") + reader.errorString(), size);
    }

    {
        const std::lock_guard lock(g_cacheMutex);
        // The cache takes ownership and replaces an equal key, as when two threads decoded the
        // same file. The minimum cost of 1 keeps tiny pictures from being free.
        cache().insert(key, new Kept{image, size}, qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    Read result;
    result.image = std::move(image);
    result.fullSize = size;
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
        // Both refusals that lead here carry a valid header size; the limit is shown in whole
        // millions of pixels.
        return i18n::tr("picture_too_large")
            .arg(i18n::isolateLeftToRight(
                     QStringLiteral("%1 × %2").arg(read.fullSize.width()).arg(read.fullSize.height())),
                 i18n::isolate(QString::number(kMaxPixels / 1'000'000)));
    case Read::Problem::Damaged:
        return i18n::tr("picture_damaged");
    case Read::Problem::Unreadable:
        return i18n::tr("picture_unreadable");
    }
    return {};
}

} // namespace kavoru::picture
