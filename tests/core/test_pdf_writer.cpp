/*
 * Checks the writer that puts images on A4 PDF pages by reading the finished file back: page size,
 * placement, image encoding and pixel values are taken from the PDF objects themselves. Most
 * pictures come from capturedRegion(), whose transparent rows force the writer to store a soft
 * mask beside the colours. The remaining tests cover failure: errors must arrive as PdfError,
 * carry the system's or the device's own reason, and leave no file behind. FillingDevice stands in
 * for a full disk, so that case needs no real one.
 */
#include "core/pdf_writer.h"
#include "prescription/pdf_facts.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace kavoru;

namespace {

// A capture-like picture: transparent strips above and below a white page with some ink.
QImage capturedRegion(int width, int height, int strip)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the transparent strips exist only because of this
    // fill.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(0, strip, width, height - 2 * strip), Qt::white);
    // The ink band is 300 rows high and is clipped by the image: at 60 x 90 with a strip of 3 it
    // covers everything below the top 3 rows.
    p.fillRect(QRect(0, strip, width, 300), QColor(0x0C, 0x5C, 0x3D));
    return image;
}

// A device that takes `capacity` bytes, then writes short once and fails, like a disk that
// fills up.
class FillingDevice : public QBuffer
{
public:
    explicit FillingDevice(qint64 capacity)
        : m_capacity(capacity)
    { }

protected:
    // With a capacity of 1000 and 900 bytes held, a write of 300 stores 100 and returns 100; the
    // next one finds no room and returns -1. A caller therefore has to handle a short count as
    // well as a failure.
    qint64 writeData(const char *data, qint64 length) override
    {
        // The buffer's size serves as the count of bytes taken so far, which holds as long as the
        // caller only appends.
        const qint64 room = m_capacity - size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, std::min(length, room));
    }

private:
    qint64 m_capacity;
};

} // namespace

class TestPdfWriter : public QObject
{
    Q_OBJECT
private slots:
    // The page, the embedded image and where it is drawn, read back from the file.
    void pageFacts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Drawn sizes and offsets are in PDF points on a page of 595.2756 x 841.8898. One scale,
        // the smaller of the two ratios, serves both directions: for 2382 x 3519 it is 841.8898 /
        // 3519 = 0.23924, so the width is 569.87 and each side keeps (595.2756 - 569.87) / 2 =
        // 12.70.
        QTest::addColumn<double>("drawnWidth");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("drawnHeight");
        QTest::addColumn<double>("top");
        // The sheet with its 10 + 40 strips, 794 x 1173 at 3x: fitted to the page height.
        QTest::newRow("sheet with strips") << 2382 << 3519 << 569.87 << 12.70 << 841.89 << 0.0;
        // Exactly the sheet, 794 x 1123 at 3x: fills the page.
        QTest::newRow("sheet alone") << 2382 << 3369 << 595.25 << 0.015 << 841.89 << 0.0;
    }
    void pageFacts()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, drawnWidth);
        QFETCH(double, left);
        QFETCH(double, drawnHeight);
        QFETCH(double, top);
        test::TestEnvironment env;
        const QString path = env.path("page.pdf");
        pdf::writeImagePage(capturedRegion(width, height, 30), path);

        const test::PdfFacts facts = test::readPdfFacts(path);
        QVERIFY(facts.valid);
        QCOMPARE(facts.pageCount, 1);
        // A4 is 210 x 297 mm, and 210 / 25.4 * 72 gives 595.2756. The comparison is on the exact
        // bytes, so a change in the number of decimals written fails here too.
        QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
        QVERIFY(!facts.hasJpeg);
        QCOMPARE(facts.drawnImages.size(), 1);

        // The picture: full resolution, Flate, its transparency as a soft mask.
        const auto picture = std::find_if(facts.images.cbegin(), facts.images.cend(),
                                          [](const test::PdfImage &i) { return i.softMask != 0; });
        QVERIFY(picture != facts.images.cend());
        // The stored picture keeps the source's pixel size; fitting it to the page happens only in
        // the drawing step.
        QCOMPARE(picture->width, width);
        QCOMPARE(picture->height, height);
        QCOMPARE(picture->filter, QByteArray("FlateDecode"));
        QCOMPARE(picture->colorSpace, QByteArray("DeviceRGB"));
        const test::PdfObject mask = facts.objects.value(picture->softMask);
        QCOMPARE(test::nameEntry(mask.dictionary, "Filter"), QByteArray("FlateDecode"));

        const QRectF drawn = facts.drawnImages.first();
        // The table's values are rounded to two decimals, hence a tolerance of half a hundredth of
        // a point.
        QVERIFY2(qAbs(drawn.width() - drawnWidth) < 0.005, qPrintable(QString::number(drawn.width(), 'f', 4)));
        QVERIFY2(qAbs(drawn.left() - left) < 0.005, qPrintable(QString::number(drawn.left(), 'f', 4)));
        QVERIFY(qAbs((595.2756 - drawn.right()) - left) < 0.005); // centred
        QVERIFY(qAbs(drawn.height() - drawnHeight) < 0.005);
        QVERIFY(qAbs(drawn.top() - top) < 0.005);
    }

    // Every pixel arrives unchanged; transparency goes to the mask.
    void pixelsAreLossless()
    {
        // Not premultiplied, so a half-transparent pixel keeps its exact colour in the source.
        // Seven pixels make 21 colour bytes a row, not a multiple of four, so alignment padding
        // left in the stream would shift the later rows.
        QImage image(7, 5, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y * 11 + 3) % 256));
        image.setPixel(6, 4, qRgba(0, 0, 0, 0));
        // Must come back as 255, 0, 0 with alpha 128; colours already multiplied by their alpha
        // would give a red of about 128.
        image.setPixel(5, 4, qRgba(255, 0, 0, 128));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        pdf::writeImagePage(image, out);

        const test::PdfFacts facts = test::readPdfFacts(out.data());
        const auto picture = std::find_if(facts.images.cbegin(), facts.images.cend(),
                                          [](const test::PdfImage &i) { return i.softMask != 0; });
        QVERIFY(picture != facts.images.cend());
        const QByteArray rgb = test::decodedStream(facts.objects.value(picture->number), 7 * 5 * 3);
        const QByteArray alpha = test::decodedStream(facts.objects.value(picture->softMask), 7 * 5);
        QCOMPARE(rgb.size(), 7 * 5 * 3);
        QCOMPARE(alpha.size(), 7 * 5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Both streams are packed row by row from the top: pixel (5, 4) has index 33, its
                // alpha at byte 33 and its colour at bytes 99 to 101.
                const int i = y * 7 + x;
                // The colour under a fully transparent pixel is never seen, so only its alpha is
                // held to a value.
                if (x == 6 && y == 4) {
                    QCOMPARE(uchar(alpha[i]), uchar(0));
                    continue;
                }
                const QRgb expected = image.pixel(x, y);
                QCOMPARE(uchar(alpha[i]), uchar(qAlpha(expected)));
                QCOMPARE(uchar(rgb[3 * i]), uchar(qRed(expected)));
                QCOMPARE(uchar(rgb[3 * i + 1]), uchar(qGreen(expected)));
                QCOMPARE(uchar(rgb[3 * i + 2]), uchar(qBlue(expected)));
            }
        }
    }

    // Several pages: one A4 page per image, in order, each placed as the one-page writer
    // places it; opaque and transparent pages mixed, so the object numbering varies.
    void severalPages()
    {
        test::TestEnvironment env;
        const QString path = env.path("pages.pdf");
        QImage opaque(600, 800, QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The three widths differ, so the width alone tells which source an embedded image came
        // from.
        const QList<QImage> pages = {capturedRegion(2382, 3519, 30), opaque, capturedRegion(300, 200, 10)};
        pdf::writeImagePages(pages, path);

        const test::PdfFacts facts = test::readPdfFacts(path);
        QVERIFY(facts.valid);
        QCOMPARE(facts.pageCount, 3);
        // The page order is defined by the Kids array, not by object numbers. In "3 0 R 6 0 R" the
        // loop below drops each generation number 0 and each R, leaving 3 and 6.
        static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
        QList<int> pageNumbers;
        for (const test::PdfObject &object : facts.objects) {
            const auto match = kids.match(QString::fromLatin1(object.dictionary));
            if (match.hasMatch())
                for (const QString &token : match.captured(1).split(u' ', Qt::SkipEmptyParts))
                    if (token != u"0" && token != u"R")
                        pageNumbers << token.toInt();
        }
        QCOMPARE(pageNumbers.size(), 3);
        for (qsizetype i = 0; i < pageNumbers.size(); ++i) {
            const QByteArray page = facts.objects.value(pageNumbers.at(i)).dictionary;
            QVERIFY2(page.contains("/MediaBox [0 0 595.2756 841.8898]"), page.constData());
            // Each page draws the image of the same size as its source, as a one-page file of
            // that image does.
            QBuffer single;
            single.open(QIODevice::WriteOnly);
            pdf::writeImagePage(pages.at(i), single);
            const test::PdfFacts alone = test::readPdfFacts(single.data());
            const int contents = test::intEntry(page, "Contents").value_or(0);
            // Takes object 3 to be the page of a one-page file, so this lookup depends on how the
            // writer numbers its objects.
            const int singleContents = test::intEntry(alone.objects.value(3).dictionary, "Contents").value_or(0);
            // Equal content streams mean the same scale and position as in the one-page file.
            QCOMPARE(test::decodedStream(facts.objects.value(contents)),
                     test::decodedStream(alone.objects.value(singleContents)));
            // From "/Im0 7 0 R" the first five characters are skipped and the next token, 7, is
            // the image's object number.
            const QByteArray xobject = page.mid(page.indexOf("/Im0"));
            const int picture = xobject.mid(5).split(' ').first().toInt();
            QCOMPARE(test::intEntry(facts.objects.value(picture).dictionary, "Width"),
                     std::optional<int>(pages.at(i).width()));
        }
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, pdf::writeImagePages({}, env.path("none.pdf")));
        // The first image is fine and the second is null: one bad page refuses the whole document,
        // and no partial file may remain.
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, pdf::writeImagePages({opaque, QImage()}, env.path("none.pdf")));
        QVERIFY(!QFileInfo::exists(env.path("none.pdf")));
    }

    // The system's reason reaches the message: a folder that cannot be written, a disk that
    // fills up part-way (a short write, then a failing one).
    void failureReasons()
    {
        test::TestEnvironment env;
        const QImage image = capturedRegion(60, 90, 3);
        // The reason as the system words it: no permission, or a read-only file system.
        const QString folder = test::unwritableFolder(env);
        const QString path = folder + "/page.pdf";
        // Caught by hand because the message itself is examined, not just the exception's type.
        try {
            pdf::writeImagePage(image, path);
            QFAIL("no error");
        } catch (const pdf::PdfError &e) {
            const QString text = QString::fromStdString(e.what());
            QVERIFY2(test::saysAccessDenied(text), qPrintable(text));
        }
        QVERIFY(!QFileInfo::exists(path));
        try {
            pdf::makeFolder(folder + "/Prescriptions");
            QFAIL("no error");
        } catch (const pdf::PdfError &e) {
            const QString text = QString::fromStdString(e.what());
            QVERIFY2(test::saysAccessDenied(text), qPrintable(text));
        }
#ifndef Q_OS_WIN
        // Gives the owner write permission back, without which nothing inside the folder could be
        // deleted.
        QFile::setPermissions(env.path("read-only"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif

        FillingDevice full(1000);
        full.open(QIODevice::WriteOnly);
        try {
            pdf::writeImagePage(image, full);
            QFAIL("no error");
        } catch (const pdf::PdfError &e) {
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("No space left on device"));
        }
        // The short write was accepted up to the last free byte, so the error came from the write
        // after it.
        QCOMPARE(full.data().size(), 1000);

        // Missing parent folders are created along the way.
        pdf::makeFolder(env.path("a/b/c"));
        QVERIFY(QFileInfo(env.path("a/b/c")).isDir());
    }

    void failuresThrow()
    {
        test::TestEnvironment env;
        const QImage image = capturedRegion(60, 90, 3);
        const QString missingFolder = env.path("no/such/folder/page.pdf");
        // Unlike makeFolder(), the page writer does not create missing folders.
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, pdf::writeImagePage(image, missingFolder));
        QVERIFY(!QFileInfo::exists(missingFolder));

        QBuffer closed; // never opened: every write fails
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, pdf::writeImagePage(image, closed));
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, pdf::writeImagePage(QImage(), env.path("empty.pdf")));
        QVERIFY(!QFileInfo::exists(env.path("empty.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestPdfWriter)
#include "test_pdf_writer.moc"
