#include "core/paper_recording.h"
#include "core/printed_pages.h"
#include "core/seams.h"
#include "prescription/session/design_message.h"
#include "prescription/designs/design_registry.h"
#include "prescription/paper/page_printer.h"
#include "prescription/pdf_facts.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"

#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace kavoru;

namespace {

// Recorded pages of the given sizes (logical pixels), each with a coloured band on top and its
// number written under it ("Page 1", ...), so that pages can be told apart.
paper::Recording recordedPages(const QList<QSizeF> &sizes)
{
    paper::Recorder recorder;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // The painter lives only for one turn of the loop, so it has ended before the next page
        // begins and before finish() is called.
        QPainter painter(recorder.beginPage(sizes[i], Qt::white));
        // The index counts from 0, so odd page numbers get a blue band and even ones a red. On a
        // page 1123 high the band is 112.3 high and the text baseline lies at 224.6, well below
        // it.
        painter.fillRect(QRectF(0, 0, sizes[i].width(), sizes[i].height() / 10), i % 2 ? Qt::red : Qt::blue);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        painter.drawText(QPointF(40, sizes[i].height() / 5), QStringLiteral("Page %1").arg(i + 1));
    }
    return recorder.finish();
}

// Pairs a recording with a fixed name, giving the form that savedPdfActions() takes.
PrintedPages printedOf(const QList<QSizeF> &sizes)
{
    return printedPages(recordedPages(sizes), QStringLiteral("Ahmad"));
}

// A printer that writes a PDF file, as the print dialog would hand it over.
void toPdf(QPrinter &printer, const QString &path, QPageSize::PageSizeId size,
           QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(size));
    printer.setPageOrientation(orientation);
}

QList<double> numbers(const QByteArray &text)
{
    // simplified() folds runs of white space, so "0 0  595 842" gives four values. A part that is
    // not a bare number counts as 0, and empty text gives a single 0, which is why the caller
    // checks the size first.
    QList<double> result;
    for (const QByteArray &part : text.simplified().split(' '))
        result << part.toDouble();
    return result;
}

} // namespace

class TestPagePrinter : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Counts up over the whole run and is never reset, so no test or data row reuses the file of
    // another.
    int m_file = 0;

    // Every call names a new file, printed1.pdf, then printed2.pdf and so on: call it once per
    // print and keep the result.
    QString nextPdf() { return m_env.path(QStringLiteral("printed%1.pdf").arg(++m_file)); }

private slots:
    void initTestCase() { test::initUiTests(); }
    // Qt Test runs this after each test and each data row, also when a check failed and the test
    // returned early with a dialog still open.
    void cleanup()
    {
        ui::printing::setDialogAnswer({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                w->close();
    }

    void printsEachPageOnItsOwnSheet_data()
    {
        // The values of each row follow the order of these columns, and QFETCH finds them by these
        // names. A fromPage of 0 stands for no range.
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<int>("fromPage");
        QTest::addColumn<int>("toPage");
        QTest::addColumn<QStringList>("printed");
        // The two heights differ by 50, so a recording that holds both has pages of unequal shape.
        const QSizeF sheet(794, 1123), tall(794, 1173);
        QTest::newRow("two sheets on A4")
            << int(QPageSize::A4) << false << QList<QSizeF>{sheet, tall} << 0 << 0 << QStringList{"Page 1", "Page 2"};
        QTest::newRow("two sheets on Letter") << int(QPageSize::Letter) << false << QList<QSizeF>{tall, sheet} << 0 << 0
                                              << QStringList{"Page 1", "Page 2"};
        // The page is taller than wide and the paper wider than tall, yet it must still come out
        // as one sheet.
        QTest::newRow("one sheet on landscape A5")
            << int(QPageSize::A5) << true << QList<QSizeF>{sheet} << 0 << 0 << QStringList{"Page 1"};
        // Pages are counted from 1, so the range 2 to 2 of three pages leaves the middle one
        // alone.
        QTest::newRow("range of the second page only")
            << int(QPageSize::A4) << false << QList<QSizeF>{sheet, tall, sheet} << 2 << 2 << QStringList{"Page 2"};
    }

    // The printer gets the pages as the PDF draws them: text and shapes, no picture.
    void printsEachPageOnItsOwnSheet()
    {
        QFETCH(int, pageSize);
        QFETCH(bool, landscape);
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(int, fromPage);
        QFETCH(int, toPage);
        QFETCH(QStringList, printed);

        const QString path = nextPdf();
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, path, QPageSize::PageSizeId(pageSize),
              landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Without a range the printer keeps its default, which is to print all pages.
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        }
        // The file is read straight after this call, so it must be completely written when
        // printPages() returns.
        ui::printing::printPages(recordedPages(sizes), printer);

        const test::PdfFacts facts = test::readPdfFacts(path);
        QVERIFY(facts.valid);
        QCOMPARE(facts.pageCount, printed.size());
        // The printer's own paper, not A4 whatever it is.
        const QSizeF paper = printer.pageLayout().fullRectPoints().size();
        // A media box holds left, bottom, right and top in points. Portrait A4 is 595 x 842 in the
        // whole points of fullRectPoints(), while a PDF may say 595.28, hence the tolerance of one
        // point.
        const QList<double> box = numbers(facts.mediaBox);
        QCOMPARE(box.size(), 4);
        QVERIFY2(qAbs(box[2] - box[0] - paper.width()) < 1 && qAbs(box[3] - box[1] - paper.height()) < 1,
                 facts.mediaBox.constData());
        QVERIFY(facts.drawsText);
        QVERIFY(facts.images.isEmpty());
        READ_PDF_TEXT(text, path, false);
        // A form feed separates the pages. One that follows the last page would leave an empty
        // part at the end, which must not count as a page.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), printed.size());
        for (qsizetype i = 0; i < printed.size(); ++i)
            QCOMPARE(pages[i].trimmed(), printed[i]);
    }

    void failuresAreReported()
    {
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, m_env.path(QStringLiteral("no/such/folder/x.pdf")), QPageSize::A4);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ui::printing::printPages(recordedPages({QSizeF(20, 30)}), printer));
        // The same printer now has a path it can write to, so this second exception can only come
        // from the recording without pages.
        toPdf(printer, nextPdf(), QPageSize::A4);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::printing::printPages(paper::Recording(), printer));
    }

    // The buttons of the message after a save reach the print dialog and the desktop through
    // their seams.
    void savedMessageActions()
    {
        QWidget parent;
        parent.show();
        const QString pdf = m_env.path(QStringLiteral("out/Ahmad_1.pdf"));
        test::writeFile(pdf, "%PDF-1.4\n");
        QList<QUrl> opened;
        bool desktopAnswers = true;
        seams::setOpenUrl([&](const QUrl &url) {
            opened << url;
            return desktopAnswers;
        });
        int dialogs = 0;
        QString printedTo;
        bool acceptPrint = false;
        // Plays the user: it points the printer at a new file, notes the path for the checks below
        // and returns whether the dialog was accepted. acceptPrint is captured by reference, so
        // changing it later changes the next answer.
        ui::printing::setDialogAnswer([&](QPrinter &printer) {
            ++dialogs;
            printedTo = nextPdf();
            toPdf(printer, printedTo, QPageSize::A4);
            return acceptPrint;
        });

        const PrintedPages pages = printedOf({QSizeF(794, 1123), QSizeF(794, 1123)});
        ui::MessageDialog *message =
            ui::showDesignMessage(&parent, ui::DesignRegistry::entry(2).traits, QStringLiteral("Saved"), pdf, true, {},
                                  ui::savedPdfActions(pdf, pages));
        auto *print = message->findChild<QPushButton *>(QStringLiteral("printButton"));
        auto *openPdf = message->findChild<QPushButton *>(QStringLiteral("openPdfButton"));
        auto *showFolder = message->findChild<QPushButton *>(QStringLiteral("showInFolderButton"));
        QVERIFY(print && openPdf && showFolder);
        QCOMPARE(print->text(), QStringLiteral("Print"));
        QVERIFY(test::controlsWithoutAccessibleName(message).isEmpty());

        openPdf->click();
        showFolder->click();
        // The first button opens the file and the second its folder: absolutePath() drops the file
        // name, leaving the path that ends in "out".
        QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(QFileInfo(pdf).absolutePath())}));
        QVERIFY(message->isVisible());

        // A cancelled print dialog prints nothing and leaves the button usable.
        print->click();
        QCOMPARE(dialogs, 1);
        QVERIFY(print->isEnabled());
        QVERIFY(!QFileInfo::exists(printedTo));

        acceptPrint = true;
        print->click();
        QCOMPARE(dialogs, 2);
        QVERIFY(!print->isEnabled()); // one print at a time
        // The button is still disabled right after the click, so the print ends later in the event
        // loop, which this macro keeps running while it waits.
        QTRY_VERIFY(print->isEnabled());
        // Both pages come from the recording, as the saved file holds nothing but a header line.
        QCOMPARE(test::readPdfFacts(printedTo).pageCount, 2);
        QVERIFY(!message->findChild<ui::MessageDialog *>());

        // Failures are told over the message, not ignored: a printer that cannot start, and a
        // desktop without a PDF viewer.
        ui::printing::setDialogAnswer([&](QPrinter &printer) {
            toPdf(printer, m_env.path(QStringLiteral("no/such/folder/x.pdf")), QPageSize::A4);
            return true;
        });
        desktopAnswers = false;
        for (QPushButton *button : {print, openPdf}) {
            button->click();
            QTRY_VERIFY(message->findChild<ui::MessageDialog *>());
            auto *error = message->findChild<ui::MessageDialog *>();
            QCOMPARE(error->kind(), ui::MessageDialog::Kind::Error);
            QVERIFY2(error->messageText().startsWith(button == print ? QStringLiteral("Printing failed: ")
                                                                     : QStringLiteral("No program could open this: ")),
                     qPrintable(error->messageText()));
            error->button()->click();
            // The error must be gone before the next turn, or findChild() would find this old one
            // and take it for the new.
            QTRY_VERIFY(!message->findChild<ui::MessageDialog *>());
        }
        QVERIFY(print->isEnabled());
        message->button()->click();
    }

    // The saved message's four buttons show whole in every language over any window: one row
    // when the window leaves room, further rows when it does not, each button its full width,
    // inside the message and clear of the others.
    void savedMessageButtonsShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("windowWidth");
        // Three languages by three widths make nine rows, named like "ps/700".
        for (const char *language : {"en", "ps", "fa"})
            for (int width : {1366, 700, 360})
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(language)).arg(width)))
                    << QString::fromLatin1(language) << width;
    }
    void savedMessageButtonsShowWhole()
    {
        QFETCH(QString, language);
        QFETCH(int, windowWidth);
        test::initUiTests(language);
        // Runs on every way out, including a failed check, so later tests start in the default
        // language again.
        auto restore = qScopeGuard([] { test::initUiTests(); });
        QWidget parent;
        parent.resize(windowWidth, 700);
        parent.show();
        const QString pdf = m_env.path(QStringLiteral("out/Ahmad_1.pdf"));
        const PrintedPages pages = printedOf({QSizeF(30, 40)});
        for (int design : ui::DesignRegistry::designs()) {
            const ui::DesignTraits &traits = ui::DesignRegistry::entry(design).traits;
            ui::MessageDialog *message =
                ui::showDesignMessage(&parent, traits, traits.successTitle, traits.successText + pdf, true, {},
                                      ui::savedPdfActions(pdf, pages));
            // Sizes and positions mean little until the window is shown, and the short wait after
            // this lets pending layout events run.
            QVERIFY(QTest::qWaitForWindowExposed(message));
            QTest::qWait(20);
            const QList<QPushButton *> buttons = message->findChildren<QPushButton *>();
            // Three buttons come from savedPdfActions() and the fourth is the message's own.
            QCOMPARE(buttons.size(), 4);
            QList<QRect> placed;
            for (QPushButton *button : buttons) {
                // Mapped to the message's coordinates, so that buttons with different parents can
                // be compared with each other and with its rect().
                const QRect r(button->mapTo(message, QPoint(0, 0)), button->size());
                const QString which = QStringLiteral("design %1 \"%2\" %3 of %4 at %5")
                                          .arg(design)
                                          .arg(button->text())
                                          .arg(button->width())
                                          .arg(button->sizeHint().width())
                                          .arg(message->width())
                                      + QStringLiteral(" (%1,%2 %3x%4 in %5x%6)")
                                            .arg(r.x())
                                            .arg(r.y())
                                            .arg(r.width())
                                            .arg(r.height())
                                            .arg(message->width())
                                            .arg(message->height());
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(which));
                QVERIFY2(message->rect().contains(r), qPrintable(which));
                // Each button is held against those before it, so four buttons give six
                // comparisons and every pair is covered. Buttons that merely touch do not
                // intersect.
                for (const QRect &other : std::as_const(placed))
                    QVERIFY2(!other.intersects(r), qPrintable(which));
                placed << r;
            }
            // Closes this design's message before the next one opens over the same parent.
            message->button()->click();
            QTRY_VERIFY(!message->isVisible());
        }
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestPagePrinter)
#include "test_page_printer.moc"
