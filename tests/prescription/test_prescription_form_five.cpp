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
#include "support/form_test.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::PrescriptionFormScreenFive;
using ui::PrescriptionSheetFive;

using test::currentMessage;
using test::medicine;

class TestPrescriptionFormFive : public test::FormTest
{
    Q_OBJECT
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

protected:
    void makeClinic(const QString &path) override { DatabaseHelper::openClinicDatabase(path).close(); }

private slots:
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
        const QImage captured = screen.capturePages().paper.picture(0, 3.0);
        QCOMPARE(captured.size(), image);
        std::unique_ptr<ui::SheetHost> printed = screen.paperSheets();
        QCOMPARE(printed->sheet(0)->size(), QSize(794, 1123));
        QVERIFY(captured == test::pagePictures(*printed, 3.0, Qt::white).value(0).copy(QRect(QPoint(0, 0), image)));
        // The doctor's names print whole (a narrow window once cut them "DR. AHMAD KA…").
        for (const char *name : {"nameEn", "nameLocal"}) {
            auto *label = printed->sheet(0)->findChild<QLabel *>(name);
            QVERIFY(!label->text().isEmpty());
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        }
        printed.reset();

        const QString pdf = saveAndConfirm(screen);
        const test::PdfFacts facts = test::readPdfFacts(pdf);
        QCOMPARE(facts.pageCount, 1);
        QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
        QVERIFY(facts.drawsText);
        READ_PDF_TEXT(text, pdf, false);
        QVERIFY2(text.contains(QStringLiteral("Wali Khan")) && text.contains(QStringLiteral("Amoxicillin")),
                 qPrintable(text));
    }

    // The doctor's names, the specialties, the footer's phone line and the Rx badge read at
    // least 4.5 : 1 against what the sheet draws behind them (green read 1.9 : 1 on the dark
    // blue and 1.3 : 1 on the teal wedge, the white name 4.1 : 1 on the bright teal wedge, the
    // teal badge 3.3 : 1 on its own tint).
    void textsReadAgainstTheirGround()
    {
        PrescriptionFormScreenFive screen(ui::DesignRegistry::entry(5), m_db);
        waitLoaded(screen);
        for (const char *name :
             {"nameEn", "nameLocal", "specialtyEn", "specialtyLocal", "phone", "webAddress", "rxBadge"}) {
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

    // A printed card holds its texts whole and in reading order: a long usage instruction
    // wraps onto as many lines as it needs (one was cut "...with a full glass of wate"), the
    // Pashto timing after it in the instruction's direction, and the strength stands whole
    // after the name whatever the name's script (a Pashto name once printed as
    // "150 <name> mg", the digits before the name and the unit after it). The save takes the
    // card without a refusal.
    void cardsPrintTheirTextsWholeAndInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nameRightToLeft");
        QTest::addColumn<QString>("mg");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("usageRightToLeft");
        const QString water = QStringLiteral(
            "Take one tablet by mouth every eight hours after a meal; do not crush or chew it, swallow it whole "
            "and keep taking it until the course is finished, always with a full glass of water");
        const QString pashto = QStringLiteral(
            "دا دوا په ورځ کې درې ځله د ډوډۍ وروسته له یو ګیلاس اوبو سره وخورئ، ټابلیټ مه ماتوئ او مه یې ژوولئ، "
            "که زړه بدوالی مو درلود ډاکټر ته ووایاست");
        QTest::newRow("Latin name, long English instruction")
            << "Amoxicillin" << false << "500mg" << water << true << false;
        QTest::newRow("Pashto name, long Pashto instruction")
            << QStringLiteral("پاراسیټامول شربت") << true << "150mg" << pashto << true << true;
        QTest::newRow("Pashto name, long English instruction")
            << QStringLiteral("پاراسیټامول شربت") << true << "150mg" << water << true << false;
        QTest::newRow("Dari name, a strength with a space, short instruction")
            << QStringLiteral("شربت سرفه") << true << "5 ml" << QStringLiteral("بعد از غذا") << false << true;
    }
    void cardsPrintTheirTextsWholeAndInOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, nameRightToLeft);
        QFETCH(QString, mg);
        QFETCH(QString, instruction);
        QFETCH(bool, wraps);
        QFETCH(bool, usageRightToLeft);
        PrescriptionFormScreenFive screen(ui::DesignRegistry::entry(5), m_db);
        waitLoaded(screen);
        screen.findChild<QLineEdit *>("card_patient_name")->setText("Wali Khan");
        MedicineLine line = medicine(name, "1-0-0-1");
        line.mg = mg;
        line.instruction = instruction;
        screen.draft()->addLine(line);

        std::unique_ptr<ui::SheetHost> printed = screen.paperSheets();
        QCOMPARE(printed->sheetCount(), 1);
        QWidget *card = printed->sheet(0)->rxArea()->lines().value(0);
        QVERIFY(card);
        QWidget *shown = printed->sheet(0)->rxArea()->findChild<QScrollArea *>("medicineList")->viewport();
        QVERIFY(shown->rect().contains(QRect(card->mapTo(shown, QPoint(0, 0)), card->size())));

        // The usage: every word inside the label's room at its width, the label inside its card.
        auto *usage = card->findChild<QLabel *>("lineUsage");
        QVERIFY(usage->text().contains(instruction));
        QVERIFY(usage->text().contains(line.timing));
        const QRect room = usage->contentsRect();
        const QRect needed = usage->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), 100000), int(usage->alignment()) | Qt::TextWordWrap, usage->text());
        QVERIFY2(needed.height() <= room.height() && needed.width() <= room.width(),
                 qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
        QCOMPARE(needed.height() >= 2 * usage->fontMetrics().lineSpacing(), wraps);
        QVERIFY(card->rect().contains(QRect(usage->mapTo(card, QPoint(0, 0)), usage->size())));
        // On the usage's last line, as the left-to-right sheet paints it at the label's width,
        // the timing stands after the instruction's last words: right of them for an English
        // instruction, left of them for a Pashto or Dari one.
        const QString usageText = usage->text();
        QTextLayout usageLayout(usageText, usage->font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(Qt::LeftToRight);
        usageLayout.setTextOption(option);
        usageLayout.beginLayout();
        for (QTextLine l = usageLayout.createLine(); l.isValid(); l = usageLayout.createLine())
            l.setLineWidth(room.width());
        usageLayout.endLayout();
        const int timingAt = int(usageText.lastIndexOf(line.timing));
        const int instructionAt = int(usageText.indexOf(instruction));
        const QTextLine last = usageLayout.lineForTextPosition(timingAt + 1);
        // Where the glyphs of characters `from` to `to` of the last line stand.
        const auto drawn = [&last](int from, int to) {
            QRectF r;
            for (const QGlyphRun &run : last.glyphRuns(from, to - from))
                r |= run.boundingRect();
            return r;
        };
        const QRectF timing = drawn(timingAt, timingAt + int(line.timing.size()));
        const QRectF words = drawn(qMax(last.textStart(), instructionAt), instructionAt + int(instruction.size()));
        QVERIFY(!timing.isEmpty() && !words.isEmpty());
        QVERIFY2(usageRightToLeft ? timing.right() < words.left() : timing.left() > words.right(),
                 qPrintable(usageText));

        // The number, the name and the strength, as the card's line lays them out: left to
        // right the number, then the name (its letters right to left in Pashto and Dari), then
        // the strength with its characters in their order.
        auto *names = card->findChild<QLabel *>("lineNames");
        QTextDocument document;
        document.setDefaultFont(names->font());
        document.setDocumentMargin(0);
        document.setHtml(names->text());
        document.setTextWidth(10000);
        document.size(); // lays the document out
        const QString plain = document.toPlainText();
        const QTextLayout *layout = document.begin().layout();
        QCOMPARE(layout->lineCount(), 1);
        const QTextLine printedLine = layout->lineAt(0);
        // The cursor's x between the characters of `text` (its inner positions).
        const auto inner = [&](const QString &text) {
            const int from = int(plain.indexOf(text));
            QList<qreal> xs;
            for (int i = from + 1; from >= 0 && i < from + text.size(); ++i)
                xs << printedLine.cursorToX(i);
            return xs;
        };
        const QList<qreal> number = inner(QStringLiteral("1."));
        const QList<qreal> nameXs = inner(name);
        const QList<qreal> mgXs = inner(mg);
        QVERIFY(!number.isEmpty() && nameXs.size() == name.size() - 1 && mgXs.size() == mg.size() - 1);
        const auto [nameLeft, nameRight] = std::minmax_element(nameXs.cbegin(), nameXs.cend());
        QVERIFY2(number.first() < *nameLeft, qPrintable(plain));
        QVERIFY2(*nameRight < *std::min_element(mgXs.cbegin(), mgXs.cend()), qPrintable(plain));
        for (int i = 1; i < nameXs.size(); ++i)
            QVERIFY2(nameRightToLeft ? nameXs[i] < nameXs[i - 1] : nameXs[i] > nameXs[i - 1], qPrintable(plain));
        for (int i = 1; i < mgXs.size(); ++i)
            QVERIFY2(mgXs[i] > mgXs[i - 1], qPrintable(plain));
        printed.reset();

        const test::PdfFacts facts = test::readPdfFacts(saveAndConfirm(screen));
        QCOMPARE(facts.pageCount, 1);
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
        QVERIFY(facts.drawsText);
        QTRY_VERIFY(screen.draft()->lines().isEmpty());
    }
};

QTEST_MAIN(TestPrescriptionFormFive)
#include "test_prescription_form_five.moc"
