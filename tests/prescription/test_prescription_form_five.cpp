#include "core/medicine_line.h"
#include "data/database_helper.h"
#include "prescription/designs/design_registry.h"
#include "prescription/pdf_facts.h"
#include "prescription/prescription_test_support.h"
#include "prescription/printed_contrast.h"
#include "prescription/designs/design_five_screen.h"
#include "prescription/designs/prescription_sheet_five.h"
#include "prescription/session/prescription_session.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/kit/sheet_kit.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::PrescriptionFormScreenFive;
using ui::PrescriptionSheetFive;

using test::currentMessage;
using test::medicine;

class TestPrescriptionFormFive : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }

    void waitLoaded(PrescriptionFormScreenFive &screen, int width = 1100)
    {
        screen.resize(width, 900);
        screen.show();
        QTRY_VERIFY(!screen.session()->isLoading());
    }

    // Saves and waits for the success message; returns the PDF's path.
    QString saveAndConfirm(PrescriptionFormScreenFive &screen)
    {
        QSignalSpy succeeded(screen.session(), &ui::PrescriptionSession::saveSucceeded);
        screen.saveButton()->click();
        if (!QTest::qWaitFor([&] { return succeeded.count() == 1 && currentMessage(); }, 20000))
            return {};
        currentMessage()->button()->click();
        return succeeded.first().first().toString();
    }

    static QList<QToolButton *> deleteButtons(QWidget *root)
    {
        return root->findChildren<QToolButton *>(QStringLiteral("deleteLine"));
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        qputenv("USERPROFILE", QFile::encodeName(home()));
    }
    void cleanupTestCase() { qunsetenv("USERPROFILE"); }

    void init()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
        DatabaseHelper::openClinicDatabase(m_db).close();
    }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                w->close();
    }

    // The sheet's English captions and the save command's text (the header values, date and
    // titles are in the design table's test).
    void captionsAndSaveCommand()
    {
        PrescriptionFormScreenFive screen(ui::DesignRegistry::entry(5), m_db);
        waitLoaded(screen);
        QStringList titles;
        for (QLabel *title : screen.sheet()->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
            titles << title->text();
        QCOMPARE(titles, (QStringList{"CHIEF COMPLAINT", "VITALS & SIGNS", "DIAGNOSIS / NOTES"}));
        QCOMPARE(screen.saveButton()->text(), QStringLiteral("ثبت او چاپ (Print)"));
    }

    // The sheet on screen follows the screen's width: 794 wide above 794, else 20 less, always
    // 1.414 as high; it fits beside the page's scroll bar, without a horizontal one. The PDF
    // is laid out at the A4 width whatever the window: its page is A4 and holds the 794-wide
    // sheet at three device pixels a pixel (2382 x 3368, 288 per inch across the page),
    // opaque, filling the page's width, the doctor's names whole; typed text stays when the
    // window is resized.
    void sheetFollowsTheWidth_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QSize>("sheet");
        QTest::newRow("900") << 900 << QSize(794, 1123);
        QTest::newRow("700") << 700 << QSize(680, 962);
        QTest::newRow("440") << 440 << QSize(420, 594);
        QTest::newRow("794") << 794 << QSize(774, 1095);
        // The full width does not fit beside the page's scroll bar: the narrow rule.
        QTest::newRow("796") << 796 << QSize(774, 1095);
    }
    void sheetFollowsTheWidth()
    {
        QFETCH(int, screenWidth);
        QFETCH(QSize, sheet);
        const QSize image(2382, 3368);
        PrescriptionFormScreenFive screen(ui::DesignRegistry::entry(5), m_db);
        waitLoaded(screen, 1100);
        screen.findChild<QLineEdit *>("card_patient_name")->setText("Wali Khan");
        screen.findChild<QLineEdit *>("vital_bp")->setText("120/80");
        screen.draft()->addLine(medicine("Amoxicillin", "1-0-0-1"));
        screen.resize(screenWidth, 900);
        QTRY_COMPARE(screen.sheet()->size(), sheet);
        QCOMPARE(screen.sheetHost()->capturedRegion(0)->size(), sheet);
        auto *scroll = screen.findChild<QScrollArea *>("sheetScroll");
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(screen.sheet()->findChild<QLineEdit *>("card_patient_name")->text(), QStringLiteral("Wali Khan"));
        QCOMPARE(screen.sheet()->findChild<QLineEdit *>("vital_bp")->text(), QStringLiteral("120/80"));

        // What is captured is exactly the sheet laid out for printing, at the A4 width.
        QVERIFY(screen.sheet()->showsEveryCard());
        const QImage captured = screen.capturePages().value(0);
        QCOMPARE(captured.size(), image);
        std::unique_ptr<ui::SheetHost> printed = screen.paperSheets();
        QCOMPARE(printed->sheet(0)->size(), QSize(794, 1123));
        QVERIFY(captured == printed->capture(3.0, Qt::white, image.height()).value(0));
        // The doctor's names print whole (a narrow window once cut them "DR. AHMAD KA…").
        for (const char *name : {"nameEn", "nameLocal"}) {
            auto *label = printed->sheet(0)->findChild<QLabel *>(name);
            QVERIFY(!label->text().isEmpty());
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        }
        printed.reset();

        const test::PdfFacts facts = test::readPdfFacts(saveAndConfirm(screen));
        QCOMPARE(facts.pageCount, 1);
        QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
        QCOMPARE(facts.images.size(), 1); // no soft mask: what the sheet leaves unpainted is white
        QCOMPARE(QSize(facts.images[0].width, facts.images[0].height), image);
        const QRectF drawn = facts.drawnImages.value(0);
        QVERIFY2(qAbs(drawn.width() - 595.2756) < 0.01 && qAbs(drawn.center().y() - 841.8898 / 2) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2 at %3").arg(drawn.width()).arg(drawn.height()).arg(drawn.top())));
    }

    // The specialties and the footer's phone line read at least 4.5 : 1 against what the sheet
    // draws behind them (green read 1.9 : 1 on the dark blue and 1.3 : 1 on the teal wedge).
    void letterheadTextsRead()
    {
        PrescriptionFormScreenFive screen(ui::DesignRegistry::entry(5), m_db);
        waitLoaded(screen);
        for (const char *name : {"specialtyEn", "specialtyLocal", "phone", "webAddress"}) {
            auto *label = screen.sheet()->findChild<QLabel *>(name);
            QVERIFY2(!label->text().isEmpty(), name);
            const test::PrintedContrast contrast = test::printedContrast(screen.sheet(), label);
            QVERIFY2(contrast.textShare > 0.02 && contrast.least >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 : 1 against %3, text %4")
                                    .arg(name)
                                    .arg(contrast.least)
                                    .arg(contrast.worst.name())
                                    .arg(contrast.textShare)));
        }
    }

    // Twenty cards: on screen the one sheet lists them all and scrolls; one click on a card's
    // delete button removes its line. The PDF prints every card: the printed sheets share them
    // out, numbered on, the add control on the last, each an A4 page of the sheet's size.
    void manyCardsScrollOnScreenAndContinueInThePdf_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::newRow("900") << 900;
        QTest::newRow("700") << 700;
    }
    void manyCardsScrollOnScreenAndContinueInThePdf()
    {
        QFETCH(int, screenWidth);
        const QSize image(2382, 3368);
        PrescriptionFormScreenFive screen(ui::DesignRegistry::entry(5), m_db);
        waitLoaded(screen, screenWidth);
        screen.findChild<QLineEdit *>("card_patient_name")->setText("Wali Khan");
        for (int i = 0; i < 21; ++i) {
            MedicineLine line = medicine(QStringLiteral("Medicine %1").arg(i), QStringLiteral("1-0-%1-1").arg(i % 3));
            line.instruction = QStringLiteral("له اوبو سره وخورئ");
            screen.draft()->addLine(line);
        }
        ui::SheetHost *host = screen.sheetHost();
        QCOMPARE(host->sheetCount(), 1);
        ui::sheet::RxArea *rx = screen.sheet()->rxArea();
        QCOMPARE(rx->lines().size(), 21);
        auto *list = rx->findChild<QScrollArea *>("medicineList");
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(!screen.sheet()->showsEveryCard());

        QList<QToolButton *> buttons = deleteButtons(rx);
        QCOMPARE(buttons.size(), 21);
        buttons.at(2)->click();
        QTRY_COMPARE(screen.draft()->lines().size(), 20);
        QCOMPARE(screen.draft()->lines().at(2).name, QStringLiteral("Medicine 3"));
        QTRY_COMPARE(rx->lines().size(), 20);

        std::unique_ptr<ui::SheetHost> printed = screen.paperSheets();
        QVERIFY(printed->sheetCount() >= 2);
        int numbered = 0;
        for (int page = 0; page < printed->sheetCount(); ++page) {
            ui::PrescriptionSheet *sheet = printed->sheet(page);
            QCOMPARE(sheet->size(), QSize(794, 1123));
            ui::sheet::RxArea *printedRx = sheet->rxArea();
            QVERIFY(!printedRx->lines().isEmpty());
            // Every card whole in the part of the list the sheet shows.
            QWidget *shown = printedRx->findChild<QScrollArea *>("medicineList")->viewport();
            for (QWidget *card : printedRx->lines()) {
                const QRect r(card->mapTo(shown, QPoint(0, 0)), card->size());
                QVERIFY2(shown->rect().contains(r),
                         qPrintable(QStringLiteral("page %1 card %2").arg(page).arg(numbered + 1)));
                QVERIFY(
                    card->findChild<QLabel *>("lineNames")->text().contains(QStringLiteral(">%1. <").arg(++numbered)));
                // No editing aid on paper: no delete button, no add control.
                QCOMPARE(deleteButtons(card).size(), 1);
                QVERIFY(!deleteButtons(card).first()->isVisibleTo(sheet));
            }
            QVERIFY(!printedRx->addControl()->isVisibleTo(sheet));
            QCOMPARE(sheet->findChild<QLineEdit *>("card_patient_name")->text(), QStringLiteral("Wali Khan"));
            QCOMPARE(sheet->findChild<QPlainTextEdit *>("record_diagnosis") != nullptr, page == 0);
        }
        QCOMPARE(numbered, 20);

        const int pages = printed->sheetCount();
        printed.reset();
        const test::PdfFacts facts = test::readPdfFacts(saveAndConfirm(screen));
        QCOMPARE(facts.pageCount, pages);
        QCOMPARE(facts.mediaBoxes, QList<QByteArray>(pages, "0 0 595.2756 841.8898"));
        for (const test::PdfImage &pageImage : facts.images)
            QCOMPARE(QSize(pageImage.width, pageImage.height), image);
        QTRY_VERIFY(screen.draft()->lines().isEmpty());
    }
};

QTEST_MAIN(TestPrescriptionFormFive)
#include "test_prescription_form_five.moc"
