// The PDF of a prescription's pages: pages of text that another reader reads back word for
// word (Pashto and Dari included), the same bytes for the same pages in any process, exact A4
// with the page fitted and centred, and the picture form the settings offer.
#include "core/paper_recording.h"
#include "core/pdf_writer.h"
#include "core/preferences.h"
#include "core/prescription_file_name.h"
#include "core/printed_pages.h"
#include "core/text_pdf.h"
#include "prescription/pdf_facts.h"
#include "support/ui_test_support.h"

#include <QHashSeed>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

using namespace kavoru;

namespace {

// Lines of text as a sheet writes them: Latin in DejaVu Sans, Pashto and Dari in the local
// face, regular and bold, over a coloured band.
const QStringList kLines = {
    QStringLiteral("Mohammad Abdul Rahman Ahmadzai Khan, 34 years, male"),
    QStringLiteral("Amoxicillin 500 mg: take after food with a full glass of water"),
    // Letters without a presentation form of their own: ټ ډ ړ ږ ښ ګ ڼ ۍ ې, and the lam-alef.
    QStringLiteral("پاراسیټامول ګډوډ ښځه ږمنځ ړوند نجونۍ ډاکټر لاس ځوان ڼ"),
    QStringLiteral("له ډوډۍ وروسته د یو ګیلاس اوبو سره وخورئ"),
    // Dari: پ چ ژ گ and the Persian yeh and kaf.
    QStringLiteral("پزشک گفت: چای ژاله کودک یک بار در روز"),
};

paper::Recording writtenPage(const QSizeF &size = QSizeF(794, 1123))
{
    paper::Recorder recorder;
    QPainter painter(recorder.beginPage(size, Qt::white));
    painter.fillRect(QRectF(0, 0, size.width(), 60), QColor(0x0C, 0x5C, 0x3D));
    qreal y = 120;
    for (qsizetype i = 0; i < kLines.size(); ++i) {
        const bool local = kLines[i].isRightToLeft();
        QFont font(local ? QStringLiteral("Bahij") : QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        font.setBold(i % 2 == 1);
        painter.setFont(font);
        painter.drawText(QRectF(40, y, size.width() - 80, 30), Qt::AlignLeft | Qt::AlignVCenter, kLines[i]);
        y += 40;
    }
    painter.end();
    return recorder.finish();
}

} // namespace

class TestPaperPdf : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void initTestCase() { test::initUiTests(); }
    void cleanup() { prefs::setPdfAsPicture(false); }

    // Every letter of every line comes back, in reading order, from Poppler's pdftotext; no
    // letter is lost (Qt's engine alone gives the joined forms of ټ, ډ, ښ, ګ, ۍ ... no letter).
    void everyLetterReadsBack()
    {
        const QString path = m_env.path(QStringLiteral("letters.pdf"));
        pdf::writeDocument(pdf::textPages(writtenPage(), QStringLiteral("Letters")), path);
        const test::PdfFacts facts = test::readPdfFacts(path);
        QVERIFY(facts.drawsText);
        QVERIFY(facts.images.isEmpty());
        READ_PDF_TEXT(text, path, false);
        // Each line's words in reading order (a reader may put a colon beside the other word).
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : kLines) {
            const auto same = [&](const QString &read) { return test::wordList(read) == test::wordList(line); };
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), same), qPrintable(line + QStringLiteral("\n") + text));
        }
        QCOMPARE(test::wordsOf(text), test::wordsOf(kLines.join(QLatin1Char(' '))));
    }

    // The same pages give the same bytes whatever order the process's hashes keep (Qt writes
    // its fonts in a hash's order) and whenever they are written (no time in the document).
    void sameBytesInAnyProcess()
    {
        QHashSeed::setDeterministicGlobalSeed();
        const QByteArray first = pdf::textPages(writtenPage(), QStringLiteral("Ahmad"));
        for (int i = 0; i < 5; ++i) {
            QHashSeed::resetRandomGlobalSeed();
            QCOMPARE(pdf::textPages(writtenPage(), QStringLiteral("Ahmad")), first);
        }
        QVERIFY(!first.contains("/CreationDate"));
        // Another title is another document.
        QVERIFY(pdf::textPages(writtenPage(), QStringLiteral("Zarmina")) != first);
    }

    // Each page is exactly A4, and a page of the sheet's proportions fills it; a taller page
    // (a sheet with strips above and below it) is fitted to the height and centred.
    void pagesAreA4AndFitted_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QRectF>("placed"); // in points, from the top left corner
        QTest::newRow("the sheet") << QSizeF(794, 1123) << QRectF(0, 0, 595.2756, 841.8898);
        const qreal width = 794 * 841.8898 / 1173;
        QTest::newRow("sheet with strips") << QSizeF(794, 1173) << QRectF((595.2756 - width) / 2, 0, width, 841.8898);
    }
    void pagesAreA4AndFitted()
    {
        QFETCH(QSizeF, page);
        QFETCH(QRectF, placed);
        paper::Recorder recorder;
        QPainter(recorder.beginPage(page, Qt::white)).fillRect(QRectF(QPointF(0, 0), page), Qt::black);
        const paper::Recording recording = recorder.finish();
        const test::PdfFacts facts = test::readPdfFacts(pdf::textPages(recording, QString()));
        QCOMPARE(facts.mediaBoxes, QList<QByteArray>{"0 0 595.2756 841.8898"});

        // Where the page lands on the paper: four pixels a point.
        QImage paper(QSize(2381, 3368), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.scale(4, 4);
        pdf::drawFitted(recording, 0, painter, QRectF(0, 0, 595.2756, 841.8898));
        painter.end();
        const QRect inside = QRectF(placed.topLeft() * 4, placed.size() * 4).toAlignedRect().adjusted(2, 2, -2, -2);
        for (const QPoint &p : {inside.topLeft(), inside.bottomRight(), inside.center()})
            QCOMPARE(paper.pixel(p), qRgb(0, 0, 0));
        if (placed.left() > 1) {
            QCOMPARE(paper.pixel(int(placed.left() * 4) - 3, 1000), qRgb(255, 255, 255));
            QCOMPARE(paper.pixel(int(placed.right() * 4) + 3, 1000), qRgb(255, 255, 255));
        }
    }

    // "PDF as a picture": each page a lossless picture of the sheet at three device pixels a
    // pixel, no text; otherwise pages of text.
    void pictureSetting()
    {
        const paper::Recording recording = writtenPage();
        const PrintedPages asText = printedPages(recording, QStringLiteral("Ahmad"));
        QVERIFY(!asText.pdf.document.isEmpty() && asText.pdf.pictures.isEmpty());

        prefs::setPdfAsPicture(true);
        const PrintedPages asPicture = printedPages(recording, QStringLiteral("Ahmad"));
        QVERIFY(asPicture.pdf.document.isEmpty());
        QCOMPARE(asPicture.pdf.pictures.size(), 1);
        QCOMPARE(asPicture.pdf.pictures.first().size(), QSize(2382, 3369));
        const QString path = m_env.path(QStringLiteral("picture.pdf"));
        writePdfFile(asPicture.pdf, path);
        const test::PdfFacts facts = test::readPdfFacts(path);
        QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
        QVERIFY(!facts.drawsText);
        QVERIFY(!facts.hasJpeg);
        QVERIFY(std::any_of(facts.images.cbegin(), facts.images.cend(),
                            [](const test::PdfImage &i) { return i.width == 2382 && i.height == 3369; }));
        // The picture is the page as the PDF of text draws it.
        QImage drawn(QSize(2382, 3369), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(3);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        recording.draw(0, painter);
        painter.end();
        QVERIFY(drawn == asPicture.pdf.pictures.first());
    }

    void emptyPagesAreRefused()
    {
        const auto nothing = [] { return pdf::textPages(paper::Recording(), QString()); };
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, nothing());
    }
};

QTEST_MAIN(TestPaperPdf)
#include "test_paper_pdf.moc"
