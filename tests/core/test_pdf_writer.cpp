#include "core/pdf_writer.h"
#include "prescription/pdf_facts.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QtTest>

using namespace kavoru;

namespace {

// A capture-like picture: transparent strips above and below a white page with some ink.
QImage capturedRegion(int width, int height, int strip)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(0, strip, width, height - 2 * strip), Qt::white);
    p.fillRect(QRect(0, strip, width, 300), QColor(0x0C, 0x5C, 0x3D));
    return image;
}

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
        QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
        QVERIFY(!facts.hasJpeg);
        QCOMPARE(facts.drawnImages.size(), 1);

        // The picture: full resolution, Flate, its transparency as a soft mask.
        const auto picture = std::find_if(facts.images.cbegin(), facts.images.cend(),
                                          [](const test::PdfImage &i) { return i.softMask != 0; });
        QVERIFY(picture != facts.images.cend());
        QCOMPARE(picture->width, width);
        QCOMPARE(picture->height, height);
        QCOMPARE(picture->filter, QByteArray("FlateDecode"));
        QCOMPARE(picture->colorSpace, QByteArray("DeviceRGB"));
        const test::PdfObject mask = facts.objects.value(picture->softMask);
        QCOMPARE(test::nameEntry(mask.dictionary, "Filter"), QByteArray("FlateDecode"));

        const QRectF drawn = facts.drawnImages.first();
        QVERIFY2(qAbs(drawn.width() - drawnWidth) < 0.005, qPrintable(QString::number(drawn.width(), 'f', 4)));
        QVERIFY2(qAbs(drawn.left() - left) < 0.005, qPrintable(QString::number(drawn.left(), 'f', 4)));
        QVERIFY(qAbs((595.2756 - drawn.right()) - left) < 0.005); // centred
        QVERIFY(qAbs(drawn.height() - drawnHeight) < 0.005);
        QVERIFY(qAbs(drawn.top() - top) < 0.005);
    }

    // Every pixel arrives unchanged; transparency goes to the mask.
    void pixelsAreLossless()
    {
        QImage image(7, 5, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y * 11 + 3) % 256));
        image.setPixel(6, 4, qRgba(0, 0, 0, 0));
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
                const int i = y * 7 + x;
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

    void failuresThrow()
    {
        test::TestEnvironment env;
        const QImage image = capturedRegion(60, 90, 3);
        const QString missingFolder = env.path("no/such/folder/page.pdf");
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
