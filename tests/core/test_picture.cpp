// Reading the clinic's pictures: the size limit read from the header, files cut short, and
// each picture decoded once for each use.
#include "core/picture.h"
#include "core/translations.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtTest>

using namespace kavoru;
using Problem = picture::Read::Problem;

// Lets the test table store Problem values for addColumn() and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Problem)

namespace {

// The CRC-32 that PNG uses, worked out bit by bit: start with all ones, shift right with the
// reflected polynomial, invert at the end. Any other variant would give a checksum that PNG
// readers reject.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast matters: a plain char may be signed, and a byte such as 0x89 would then flip
        // the upper 24 bits as well.
        crc ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes in place, highest first, as PNG stores its numbers: 10000 is 0x2710 and
// becomes 00 00 27 10. The array must already reach at least to at + 4.
void putBigEndian32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    // A picture that cannot be encoded leaves the tests without input, so the run is aborted
    // instead of failing later in a confusing way.
    if (!writer.write(image))
        qFatal("cannot encode the test picture");
    return bytes;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    return image;
}

// A small PNG whose header claims `width` x `height` (its IHDR chunk rewritten, CRC included):
// the reader takes the size from there before decoding anything.
QByteArray pngClaiming(int width, int height)
{
    QByteArray bytes = encoded(QImage(4, 4, QImage::Format_Grayscale8), "png");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC after 13 data bytes.
    putBigEndian32(bytes, 16, quint32(width));
    putBigEndian32(bytes, 20, quint32(height));
    // The CRC covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12, and is stored
    // right after them at 29. It has to be computed last, since it includes the width and height
    // just rewritten.
    putBigEndian32(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Numbers the files so that each call of file() gets a new path. The reader remembers decoded
    // pictures, and a reused name could bring an earlier row's result into the decode counts.
    int m_files = 0;

    QString file(const QByteArray &bytes, const char *extension)
    {
        const QString path = m_env.path(QStringLiteral("picture%1.%2").arg(++m_files).arg(QLatin1String(extension)));
        test::writeFile(path, bytes);
        return path;
    }

private slots:
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QSize>("fullSize"); // invalid: not looked at
        const QByteArray png = encoded(gradient(120, 80), "png");
        const QByteArray jpeg = encoded(gradient(120, 80), "jpeg");
        const QByteArray progressive = encoded(gradient(120, 80), "jpeg", true);
        const QByteArray bmp = encoded(gradient(120, 80), "bmp");
        QTest::newRow("PNG") << png << QByteArray("png") << Problem::None << QSize(120, 80);
        QTest::newRow("JPEG") << jpeg << QByteArray("jpg") << Problem::None << QSize(120, 80);
        QTest::newRow("progressive JPEG") << progressive << QByteArray("jpg") << Problem::None << QSize(120, 80);
        // Extra bytes after a complete picture are tolerated; only a missing end counts as damage.
        QTest::newRow("JPEG with bytes after its end")
            << jpeg + "trailing" << QByteArray("jpg") << Problem::None << QSize(120, 80);
        QTest::newRow("BMP") << bmp << QByteArray("bmp") << Problem::None << QSize(120, 80);
        // The content decides the format, not the extension.
        QTest::newRow("PNG named .jpg") << png << QByteArray("jpg") << Problem::None << QSize(120, 80);
        QTest::newRow("PNG cut to half") << png.left(png.size() / 2) << QByteArray("png") << Problem::Damaged
                                         << QSize(120, 80);
        // The lost byte belongs to the checksum of the closing chunk, so all pixel data is still
        // there, yet the file must be refused as incomplete.
        QTest::newRow("PNG without its last byte")
            << png.chopped(1) << QByteArray("png") << Problem::Damaged << QSize(120, 80);
        QTest::newRow("JPEG cut to a third")
            << jpeg.left(jpeg.size() / 3) << QByteArray("jpg") << Problem::Damaged << QSize(120, 80);
        // The end marker is the two bytes FF D9, so chopping two removes exactly that and no
        // picture data.
        QTest::newRow("JPEG without its end marker")
            << jpeg.chopped(2) << QByteArray("jpg") << Problem::Damaged << QSize(120, 80);
        QTest::newRow("progressive JPEG cut short")
            << progressive.left(progressive.size() * 2 / 3) << QByteArray("jpg") << Problem::Damaged << QSize(120, 80);
        QTest::newRow("BMP cut short") << bmp.left(bmp.size() / 2) << QByteArray("bmp") << Problem::Damaged
                                       << QSize(120, 80);
        QTest::newRow("BMP without its last row byte")
            << bmp.chopped(1) << QByteArray("bmp") << Problem::Damaged << QSize(120, 80);
        // 10000 x 5001 is 50,010,000 pixels, one row more than the 50,000,000 that
        // pictureAtTheLimit() expects to be accepted.
        QTest::newRow("one pixel over the limit")
            << pngClaiming(10000, 5001) << QByteArray("png") << Problem::TooLarge << QSize(10000, 5001);
        QTest::newRow("30000 x 30000") << pngClaiming(30000, 30000) << QByteArray("png") << Problem::TooLarge
                                       << QSize(30000, 30000);
        QTest::newRow("text named .png") << QByteArray("not a picture at all") << QByteArray("png")
                                         << Problem::NotAPicture << QSize();
        // An empty file exists but holds no picture, which is kept apart from the Missing that
        // missingFile() expects.
        QTest::newRow("empty file") << QByteArray() << QByteArray("png") << Problem::NotAPicture << QSize();
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, extension);
        QFETCH(Problem, problem);
        QFETCH(QSize, fullSize);
        // The counter runs on through the whole process, so only its change during this row means
        // anything.
        const int decodedBefore = picture::decodeCount();
        const picture::Read read =
            picture::readScaled(file(bytes, extension.constData()), QSize(60, 60), Qt::KeepAspectRatio);
        QCOMPARE(read.problem, problem);
        QCOMPARE(read.image.isNull(), problem != Problem::None);
        if (fullSize.isValid())
            QCOMPARE(read.fullSize, fullSize);
        // 120 x 80 fitted inside 60 x 60 is scaled by one half, giving 60 x 40.
        if (problem == Problem::None)
            QCOMPARE(read.image.size(), QSize(60, 40));
        // Refused by its header or its end: never decoded.
        if (problem == Problem::TooLarge || problem == Problem::Damaged || problem == Problem::NotAPicture)
            QCOMPARE(picture::decodeCount(), decodedBefore);
        // The user gets a text for each kind of refusal in the table and none for a picture that
        // was read.
        QCOMPARE(picture::refusalText(read).isEmpty(), problem == Problem::None);
    }

    void missingFile()
    {
        const picture::Read read =
            picture::readScaled(m_env.path(QStringLiteral("gone.png")), QSize(), Qt::KeepAspectRatio);
        QCOMPARE(read.problem, Problem::Missing);
    }

    // A picture of exactly the limit is taken, reduced to its use.
    void pictureAtTheLimit()
    {
        // One byte a pixel keeps this at 50 MB; a 32-bit format would need 200 MB.
        QImage image(10000, 5000, QImage::Format_Grayscale8);
        image.fill(200);
        const QString path = file(encoded(image, "png"), "png");
        // Frees the large source before the reader decodes its own copy.
        image = QImage();
        const picture::Read read = picture::readScaled(path, QSize(400, 400), Qt::KeepAspectRatioByExpanding);
        QCOMPARE(read.problem, Problem::None);
        QCOMPARE(read.fullSize, QSize(10000, 5000));
        // Expanding covers the box instead of fitting inside it: the height sets the scale, 400 /
        // 5000 = 0.08, and the width becomes 800.
        QCOMPARE(read.image.size(), QSize(800, 400));
    }

    void tooLargeNamesItsSizeAndTheLimit()
    {
        i18n::setLanguage(QStringLiteral("en"), false);
        // Built by hand, since the text depends on the result's fields and needs no file on the
        // disk.
        picture::Read read;
        read.problem = Problem::TooLarge;
        read.fullSize = QSize(30000, 30000);
        const QString text = picture::refusalText(read);
        QVERIFY2(text.contains(QStringLiteral("30000 × 30000")), qPrintable(text));
        // The size 30000 × 30000 contains no "50", so this match has to come from the stated
        // limit.
        QVERIFY2(text.contains(QStringLiteral("50")), qPrintable(text));
        read.problem = Problem::Damaged;
        QVERIFY(picture::refusalText(read) != picture::refusalText(picture::Read{Problem::Unreadable, {}, {}, {}}));
    }

    // The same file for the same use is decoded once; a changed file, or another use, again.
    void decodedOncePerUse()
    {
        const QString path = file(encoded(gradient(300, 200), "png"), "png");
        const int before = picture::decodeCount();
        const picture::Read first = picture::readScaled(path, QSize(150, 150), Qt::KeepAspectRatio);
        QCOMPARE(first.problem, Problem::None);
        QCOMPARE(picture::decodeCount(), before + 1);
        const picture::Read again = picture::readScaled(path, QSize(150, 150), Qt::KeepAspectRatio);
        QCOMPARE(picture::decodeCount(), before + 1);
        QCOMPARE(again.image, first.image);
        // The remembered result keeps the size of the original picture, not only the reduced
        // image.
        QCOMPARE(again.fullSize, QSize(300, 200));

        // The same file and box with another aspect mode is a use of its own, so it is decoded
        // again: 300 x 200 scaled by 0.75 covers 150 x 150 as 225 x 150.
        QCOMPARE(picture::readScaled(path, QSize(150, 150), Qt::KeepAspectRatioByExpanding).image.size(),
                 QSize(225, 150));
        QCOMPARE(picture::decodeCount(), before + 2);

        // Another picture saved under the same name is read anew.
        QFile::remove(path);
        test::writeFile(path, encoded(gradient(90, 90), "png"));
        QFile touched(path);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Both versions may be written within the same tick of the file system's clock, so the
        // time is moved a minute ahead to make the change certain to show.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        const picture::Read changed = picture::readScaled(path, QSize(150, 150), Qt::KeepAspectRatio);
        QCOMPARE(picture::decodeCount(), before + 3);
        // A picture smaller than the box keeps its size; it is not enlarged to 150 x 150.
        QCOMPARE(changed.image.size(), QSize(90, 90));
    }
};

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
