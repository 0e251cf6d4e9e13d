#include "app/application_frame.h"
#include "core/medicine_line.h"
#include "core/seams.h"
#include "data/database_helper.h"
#include "core/translations.h"
#include "prescription/paper/page_printer.h"
#include "prescription/paper/sheet_check.h"
#include "prescription/pdf_facts.h"
#include "prescription/printed_contrast.h"
#include "prescription/prescription_test_support.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/session/prescription_session.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/kit/sheet_kit.h"
#include "support/form_test.h"
#include "support/ui_test_support.h"
#include "widgets/blur_overlay.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace kavoru;
using Screen = ui::SheetFormScreen;

using test::currentMessage;
using test::medicine;
using test::scalar;
using test::storedText;
using test::text;

namespace {

const ui::DesignEntry &two()
{
    return ui::DesignRegistry::entry(2);
}

const QString kSaveError = QStringLiteral("ستونزه په ثبت کې: ");

// Waits for the message dialog and names it `var`.
#define WAIT_FOR_MESSAGE(var)                                                                                          \
    QTRY_VERIFY(currentMessage());                                                                                     \
    var = currentMessage()

} // namespace

class TestPrescriptionFormTwo : public test::FormTest
{
    Q_OBJECT
    // A prescription as another screen stored it, with a complaint Design Two does not hold.
    qint64 storedPrescription()
    {
        db::Connection c = DatabaseHelper::openDatabase(m_db);
        c.exec("INSERT INTO prescriptions (patient_name, age, weight, visit_date, complaint, spo2) "
               "VALUES ('Zarmina', '7', '21', '1403/2/1 (2024-4-20)', 'fever', '97');"
               "INSERT INTO prescription_items (prescription_id, medicine_name, qty, morning, noon, afternoon, night, "
               "frequency) "
               "VALUES (last_insert_rowid(), 'Amoxicillin', NULL, '1', NULL, '1', '0', '1-0-1-0');");
        return scalar(m_db, "SELECT MAX(id) FROM prescriptions");
    }

protected:
    void makeClinic(const QString &path) override
    {
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        c.exec("INSERT INTO categories (name) VALUES ('Antibiotics');"
               "INSERT INTO medicines (name_1, name_2, category_id) VALUES ('Amoxicillin', 'Amoxil', 1);");
        QDir(outputFolder()).removeRecursively();
        QFile::remove(outputFolder());
    }

private slots:
    // An opened prescription (its fields, lines and titles are in the design table's test): a
    // line stored without a quantity reads "3"; the strip's weight and the record's weight are
    // one value.
    void openedPrescription()
    {
        const qint64 id = storedPrescription();
        Screen screen(two(), m_db, id);
        QVERIFY(test::waitLoaded(screen));
        QCOMPARE(text(&screen, "strip_visit_date"), QStringLiteral("1403/2/1 (2024-4-20)")); // not today
        QCOMPARE(text(&screen, "record_weight"), QStringLiteral("21"));
        QCOMPARE(screen.draft()->lines().size(), 1);
        QCOMPARE(screen.draft()->lines()[0].qty, QStringLiteral("3"));
        QCOMPARE(screen.draft()->lines()[0].dose, QStringLiteral("1-0-1-0"));

        auto *stripWeight = screen.findChild<QLineEdit *>("strip_weight");
        auto *recordWeight = screen.findChild<QLineEdit *>("record_weight");
        stripWeight->setFocus();
        stripWeight->selectAll();
        QTest::keyClicks(stripWeight, "23");
        QCOMPARE(recordWeight->text(), QStringLiteral("23"));
        recordWeight->clear();
        recordWeight->insert("24.5");
        QCOMPARE(stripWeight->text(), QStringLiteral("24.5"));
    }

    // The lines on the sheet: numbering, the time boxes, the texts, removal by double click.
    void medicineLines()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        ui::PrescriptionDraft *workflow = screen.draft();
        workflow->addLine(medicine("Amoxicillin", "1-0-0-1", "Antibiotics"));
        workflow->addLine(medicine("ORS", "2-1"));
        MedicineLine bare;
        bare.name = "Zinc";
        bare.dose = "0-1-0-2";
        workflow->addLine(bare);

        QList<QWidget *> lines = screen.sheet()->rxArea()->lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0]->toolTip(), QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)"));
        // Time boxes left to right: night, afternoon, noon, morning.
        auto timeBoxes = [](QWidget *line) {
            QStringList shown;
            for (QWidget *box : line->findChildren<QWidget *>("timeBox"))
                shown << box->findChild<QLabel *>("timeCaption")->text() + "="
                             + box->findChild<QLabel *>("timeCount")->text();
            return shown;
        };
        QCOMPARE(timeBoxes(lines[0]), (QStringList{"شب=1", "دیگر=0", "چاشت=0", "صبح=1"}));
        QCOMPARE(timeBoxes(lines[1]), (QStringList{"شب=0", "دیگر=0", "چاشت=0", "صبح=0"}));
        QCOMPARE(timeBoxes(lines[2]), (QStringList{"شب=2", "دیگر=0", "چاشت=1", "صبح=0"}));
        QVERIFY(lines[0]->findChild<QLabel *>("lineNames")->text().contains("Antibiotics - </span>"));
        QVERIFY(!lines[1]->findChild<QLabel *>("lineNames")->text().contains(" - "));
        // Timing and instruction are set right to left into the left-to-right sheet.
        QCOMPARE(lines[2]->findChild<QLabel *>("lineUsage")->text(), QStringLiteral("\u2067 - \u2069"));
        QCOMPARE(lines[1]->findChild<QLabel *>("lineQty")->text(), QStringLiteral("Qty: 2"));

        QTest::mouseDClick(lines[0], Qt::LeftButton);
        QCOMPARE(workflow->lines().size(), 2);
        QCOMPARE(workflow->lines()[0].name, QStringLiteral("ORS"));
        QTRY_COMPARE(screen.sheet()->rxArea()->lines().size(), 2);
        QCOMPARE(screen.sheet()->rxArea()->lines()[0]->findChildren<QLabel *>().first()->text(), QStringLiteral("1. "));
    }

    // The time boxes' captions read at least 4.5 : 1 on their light grey ground as printed
    // (the caption grey read 4.4 : 1 there).
    void timeBoxCaptionsRead()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.draft()->addLine(medicine("Amoxicillin", "1-0-0-1"));
        std::unique_ptr<ui::SheetHost> printed = screen.paperSheets();
        ui::PrescriptionSheet *sheet = printed->sheet(0);
        const QList<QLabel *> captions = sheet->rxArea()->lines().value(0)->findChildren<QLabel *>("timeCaption");
        QCOMPARE(captions.size(), 4);
        for (const QLabel *caption : captions) {
            const test::PrintedContrast contrast = test::printedContrast(sheet, caption);
            QVERIFY2(contrast.textShare > 0.02 && contrast.least >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 : 1 against %3, text %4")
                                    .arg(caption->text())
                                    .arg(contrast.least)
                                    .arg(contrast.worst.name())
                                    .arg(contrast.textShare)));
        }
    }

    // A refusal names what does not fit in the doctor's words, in the interface language: the
    // diet advice as such (it once read "Diet advice (parhez)"), and no field by its column.
    void refusalNamesFieldsInTheUsersWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dietAdvice");
        QTest::newRow("en") << "en"
                            << "Diet advice";
        QTest::newRow("ps") << "ps" << QStringLiteral("پرهیز");
        QTest::newRow("fa") << "fa" << QStringLiteral("پرهیز");
    }
    void refusalNamesFieldsInTheUsersWords()
    {
        QFETCH(QString, language);
        QFETCH(QString, dietAdvice);
        i18n::setLanguage(language, false);
        const auto english = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        QCOMPARE(ui::sheetcheck::caption(fieldName(Field::Parhez)), dietAdvice);

        QStringList columns{QString::fromLatin1(ui::sheetcheck::kMedicineLines)};
        for (Field field : allFields())
            columns << fieldName(field);
        const QString message = ui::sheetcheck::refusal(columns);
        // No name of the program's own: no snake_case identifier, no column beside a caption;
        // in Pashto and Dari no column at all (an English caption may hold the column's word,
        // as "Chief complaint" does).
        static const QRegularExpression identifier(QStringLiteral("\\b[a-z0-9]+_[a-z0-9_]+\\b"));
        QVERIFY2(!identifier.match(message).hasMatch(), qPrintable(message));
        for (const QString &column : std::as_const(columns)) {
            const QString caption = ui::sheetcheck::caption(column);
            QVERIFY2(!caption.isEmpty() && caption != column, qPrintable(column));
            QVERIFY2(message.contains(caption), qPrintable(column));
            QVERIFY2(!caption.contains(QLatin1Char('(') + column + QLatin1Char(')')), qPrintable(caption));
            const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(column)));
            if (language != QLatin1String("en"))
                QVERIFY2(!named.match(message).hasMatch(), qPrintable(column + QStringLiteral(" in ") + message));
        }
    }

    // Saving a new prescription: saving state, stored, exported, reported, cleared (date kept).
    void saveNewPrescription()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        auto *name = screen.findChild<QLineEdit *>("strip_patient_name");
        name->insert("احمد/ولي: ?");
        screen.findChild<QLineEdit *>("record_bp")->insert("120/80");
        screen.findChild<QPlainTextEdit *>("record_parhez")->setPlainText("No salt");
        screen.draft()->addLine(medicine("Amoxicillin", "1-0-0-1", "Antibiotics"));
        const QString date = text(&screen, "strip_visit_date");

        QSignalSpy succeeded(screen.session(), &ui::PrescriptionSession::saveSucceeded);
        screen.saveButton()->click();
        // The saving state shows at once; the window keeps running meanwhile.
        QVERIFY(screen.session()->isSaving());
        QVERIFY(!screen.saveButton()->isEnabled());
        QVERIFY(screen.savingOverlay()->isVisible());
        screen.saveButton()->click(); // ignored while saving

        ui::MessageDialog *message;
        WAIT_FOR_MESSAGE(message);
        QCOMPARE(message->titleText(), QStringLiteral("بریالی ثبت او ذخیره!"));
        QCOMPARE(succeeded.count(), 1);
        const QString path = succeeded.first().first().toString();
        QCOMPARE(message->messageText(),
                 QStringLiteral("نسخه په ډیټابیس کې ثبت شوه او PDF یې ستاسو په ډسکټاپ کې دلته خوندي شو:\n")
                     + QDir::toNativeSeparators(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(outputFolder()).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith("احمد_ولي_ __"), qPrintable(path));

        // A page of text in embedded fonts, exactly A4.
        const test::PdfFacts facts = test::readPdfFacts(path);
        QCOMPARE(facts.pageCount, 1);
        QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
        QVERIFY(facts.drawsText);
        QVERIFY2(facts.fonts.contains("DejaVuSans") && facts.fonts.contains("Vazirmatn-Regular"),
                 facts.fonts.join(' ').constData());

        // The message offers the exported sheet for printing.
        const QString printed = m_env.path(QStringLiteral("printed.pdf"));
        ui::printing::setDialogAnswer([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        auto *print = message->findChild<QPushButton *>(QStringLiteral("printButton"));
        print->click();
        QTRY_VERIFY(print->isEnabled());
        ui::printing::setDialogAnswer({});
        // The same page as text on the printer.
        const test::PdfFacts printedFacts = test::readPdfFacts(printed);
        QCOMPARE(printedFacts.pageCount, 1);
        QVERIFY(printedFacts.drawsText);
        QCOMPARE(QSet<QByteArray>(printedFacts.fonts.cbegin(), printedFacts.fonts.cend()),
                 QSet<QByteArray>(facts.fonts.cbegin(), facts.fonts.cend()));

        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM prescriptions"), 1);
        QCOMPARE(storedText(m_db, "SELECT patient_name FROM prescriptions"), QStringLiteral("احمد/ولي: ?"));
        QCOMPARE(storedText(m_db, "SELECT parhez FROM prescriptions"), QStringLiteral("No salt"));
        QCOMPARE(storedText(m_db, "SELECT complaint FROM prescriptions"), QStringLiteral("<null>"));
        QCOMPARE(storedText(m_db, "SELECT morning || noon || afternoon || night FROM prescription_items"),
                 QStringLiteral("1001"));

        // Cleared for the next patient; the date stays; saving again stores a second one.
        QVERIFY(!screen.session()->isSaving());
        QVERIFY(screen.saveButton()->isEnabled());
        QVERIFY(name->text().isEmpty());
        QVERIFY(text(&screen, "record_bp").isEmpty());
        QVERIFY(screen.findChild<QPlainTextEdit *>("record_parhez")->toPlainText().isEmpty());
        QVERIFY(screen.draft()->lines().isEmpty());
        QCOMPARE(text(&screen, "strip_visit_date"), date);
        message->button()->click();
        QTRY_VERIFY(!currentMessage());

        name->insert("Second");
        screen.saveButton()->click();
        QTRY_COMPARE(succeeded.count(), 2);
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM prescriptions"), 2);
        QTRY_VERIFY(currentMessage());
        currentMessage()->button()->click();
    }

    void emptyFormIsRefused()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.saveButton()->click();
        ui::MessageDialog *message;
        WAIT_FOR_MESSAGE(message);
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Error);
        QCOMPARE(message->titleText(), QStringLiteral("تېروتنه"));
        QCOMPARE(message->messageText(), QStringLiteral("مهرباني وکړئ د ناروغ نوم او دواګانې ولیکئ."));
        QVERIFY(!screen.session()->isSaving());
        message->button()->click();
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM prescriptions"), 0);
        QVERIFY(!QFileInfo::exists(outputFolder()));
    }

    // The Desktop folder cannot be written: an error, and the prescription is still stored.
    void exportFailureKeepsThePrescription()
    {
        test::writeFile(outputFolder(), "a file where the folder should be");
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QLineEdit *>("strip_patient_name")->insert("Karim");
        QSignalSpy failed(screen.session(), &ui::PrescriptionSession::saveFailed);
        screen.saveButton()->click();
        ui::MessageDialog *message;
        WAIT_FOR_MESSAGE(message);
        QCOMPARE(failed.count(), 1);
        // The row is stored; the message says so and that only its PDF is missing.
        QVERIFY2(message->messageText().startsWith(i18n::tr("prescription_pdf_failed")),
                 qPrintable(message->messageText()));
        QVERIFY(message->messageText().size() > i18n::tr("prescription_pdf_failed").size());
        QCOMPARE(storedText(m_db, "SELECT patient_name FROM prescriptions"), QStringLiteral("Karim"));
        // The form keeps its content and is usable again.
        QCOMPARE(text(&screen, "strip_patient_name"), QStringLiteral("Karim"));
        QVERIFY(screen.saveButton()->isEnabled());
        QVERIFY(!screen.savingOverlay()->isVisible());
        message->button()->click();
    }

    // The clinic file disappeared while the form was open.
    void vanishedClinicFile()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        QVERIFY(QFile::remove(m_db));
        screen.findChild<QLineEdit *>("strip_patient_name")->insert("Karim");
        screen.saveButton()->click();
        ui::MessageDialog *message;
        WAIT_FOR_MESSAGE(message);
        QVERIFY(message->messageText().startsWith(kSaveError));
        QVERIFY(!QFileInfo::exists(m_db));
        QVERIFY(!QFileInfo::exists(outputFolder()));
        message->button()->click();

        // Opening a prescription from a file that cannot be read: a message, and no save that
        // would overwrite the stored one with an empty form.
        Screen opened(two(), m_db, 1);
        opened.show();
        QTRY_VERIFY(!opened.session()->isLoading());
        QTRY_VERIFY(currentMessage());
        currentMessage()->button()->click();
        QTRY_VERIFY(!currentMessage());
        opened.findChild<QLineEdit *>("strip_patient_name")->insert("X");
        opened.saveButton()->click();
        QTRY_VERIFY(currentMessage());
        currentMessage()->button()->click();
        QVERIFY(!opened.session()->isSaving());
    }

    // Editing on a page of its own: the same row is updated, OK closes the page; a failed
    // save leaves it open; the back button closes it too.
    void editOnItsOwnPage()
    {
        const qint64 id = storedPrescription();
        ui::ApplicationFrame frame;
        frame.push(new QWidget);
        auto *screen = new Screen(two(), m_db, id);
        QSignalSpy closed(screen, &ui::PrescriptionDesignScreen::closed);
        frame.push(screen);
        frame.show();
        QTRY_VERIFY(!screen->session()->isLoading());

        // A failed save: OK leaves the page open.
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("CREATE TRIGGER stop BEFORE INSERT ON prescription_items BEGIN SELECT RAISE(ABORT, 'locked'); END");
        }
        screen->saveButton()->click();
        ui::MessageDialog *message;
        WAIT_FOR_MESSAGE(message);
        QCOMPARE(message->messageText(),
                 kSaveError + test::failureText(FailureCause::Unexpected, QStringLiteral("locked")));
        message->button()->click();
        QTest::qWait(50);
        QCOMPARE(frame.depth(), 2);
        QCOMPARE(closed.count(), 0);
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("DROP TRIGGER stop");
        }

        screen->findChild<QLineEdit *>("strip_patient_name")->setText("Zarmina Khan");
        screen->draft()->removeLine(0);
        screen->draft()->addLine(medicine("Zinc", "0-0-0-1"));
        screen->draft()->addLine(medicine("ORS", "1-1-1-1"));
        screen->saveButton()->click();
        WAIT_FOR_MESSAGE(message);
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Success);
        // Editing keeps the form until the page closes.
        QCOMPARE(text(screen, "strip_patient_name"), QStringLiteral("Zarmina Khan"));
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM prescriptions"), 1);
        QCOMPARE(storedText(m_db, "SELECT patient_name FROM prescriptions"), QStringLiteral("Zarmina Khan"));
        QCOMPARE(storedText(m_db, "SELECT complaint FROM prescriptions"), QStringLiteral("fever"));
        QCOMPARE(storedText(m_db, "SELECT group_concat(medicine_name, ',') FROM prescription_items"),
                 QStringLiteral("Zinc,ORS"));
        message->button()->click();
        QTRY_COMPARE(frame.depth(), 1);
        QCOMPARE(closed.count(), 1);

        auto *again = new Screen(two(), m_db, id);
        QSignalSpy closedAgain(again, &ui::PrescriptionDesignScreen::closed);
        frame.push(again);
        QTRY_VERIFY(!again->session()->isLoading());
        again->pageHeader()->backButton()->click();
        QCOMPARE(frame.depth(), 1);
        QCOMPARE(closedAgain.count(), 1);
    }

    // The captured region: the sheet with its strips at 3x, transparent where nothing paints.
    // A reading longer than the box's usual four characters is printed whole.
    void longReadingsWidenTheirBox()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        auto *bp = screen.findChild<QLineEdit *>(QStringLiteral("record_bp"));
        QVERIFY(bp);
        QCOMPARE(bp->width(), 40);
        bp->setText(QStringLiteral("120/80"));
        QTRY_VERIFY(bp->width() >= bp->fontMetrics().horizontalAdvance(bp->text()) + 8);
        // It never leaves the clinical-record column.
        auto *diagnosis = screen.findChild<QLineEdit *>(QStringLiteral("record_diagnosis"));
        diagnosis->setText(QStringLiteral("Upper respiratory tract infection with fever"));
        QTRY_VERIFY(diagnosis->width() > 100);
        QWidget *row = diagnosis->parentWidget();
        QVERIFY(row->mapTo(&screen, QPoint(row->width(), 0)).x()
                <= row->parentWidget()->mapTo(&screen, QPoint(250, 0)).x());
        bp->clear();
        QTRY_COMPARE(bp->width(), 40);
    }

    // A one-line box prints its value from the first character, smaller when it is wide, in
    // the capture also while it is being edited with the cursor at its end.
    void longValuesPrintFromTheirStart_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::newRow("name") << "strip_patient_name"
                              << "Wali Khan / test: ok?";
        QTest::newRow("age") << "strip_age"
                             << "۴۵ کاله نر";
        QTest::newRow("pashto name") << "strip_patient_name"
                                     << "ښاغلی محمد ولي خان";
        QTest::newRow("long name") << "strip_patient_name"
                                   << "Mohammad Wali Khan Ahmadzai";
        QTest::newRow("diagnosis") << "record_diagnosis"
                                   << "Acute bronchitis";
        // Too long for the box beside its caption: it takes a line of its own.
        QTest::newRow("long diagnosis") << "record_diagnosis"
                                        << "Acute bronchitis with wheeze";
    }
    void longValuesPrintFromTheirStart()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        auto *field = screen.findChild<ui::sheet::SheetField *>(box);
        QVERIFY(field);
        auto grabBox = [&] {
            const QImage page = test::pagePictures(*screen.sheetHost(), 1.0).first();
            const QPoint at = field->mapTo(screen.sheetHost()->capturedRegion(0), QPoint(0, 0));
            return page.copy(QRect(at, field->size()));
        };
        field->setFocus();
        field->insert(value); // typed: the cursor ends after the last character
        QCOMPARE(field->text(), value);
        // The whole value is drawn, at a size it fits at (not below the floor).
        QTRY_COMPARE(field->shownText(), value);
        QVERIFY(field->shownFont().pixelSize() >= ui::sheet::SheetField::floorPixelSize(field->font().pixelSize()));
        QVERIFY(QFontMetrics(field->shownFont()).horizontalAdvance(value) <= field->width());
        QVERIFY(field->hasFocus());
        QCOMPARE(field->cursorPosition(), value.size());
        const QImage whileEditing = grabBox();
        screen.saveButton()->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(field->cursorPosition(), 0);
        // The capture is the same whether the box was being edited or not.
        QCOMPARE(grabBox(), whileEditing);
    }

    // A value too long even for the smallest size wraps onto the lines its box holds, from
    // its start; on screen the last of them ends in an ellipsis, on paper the rest continues
    // on the next sheet, so every word prints.
    void tooLongValuesWrapFromTheirStart()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        auto *field = screen.findChild<ui::sheet::SheetField *>("strip_age");
        const QString value = QStringLiteral("Forty-five years, male, known diabetic since 2010, hypertensive");
        field->setText(value);
        QCOMPARE(field->shownFont().pixelSize(), ui::sheet::SheetField::floorPixelSize(field->font().pixelSize()));
        const QList<ui::sheet::PaperLine> printed = field->printedLines();
        QVERIFY(!printed.isEmpty());
        QVERIFY(value.startsWith(printed.first().text));
        // The lines follow each other through the value, and the rest is what follows them.
        int next = 0;
        for (const ui::sheet::PaperLine &line : printed) {
            QCOMPARE(line.start, next);
            QCOMPARE(value.mid(line.start, line.length).trimmed(), line.text);
            next = line.start + line.length;
        }
        QCOMPARE(field->overflowText(), value.mid(next).trimmed());
        QVERIFY(!field->overflowText().isEmpty() || !field->shownText().contains(QChar(0x2026)));
        if (!field->overflowText().isEmpty())
            QVERIFY(field->shownText().endsWith(QChar(0x2026)));
    }

    void capture()
    {
        Screen screen(two(), m_db);
        QVERIFY(test::waitLoaded(screen));
        const QImage image = test::pagePictures(*screen.sheetHost(), 3.0).first();
        QCOMPARE(image.size(), QSize(2382, 3519));
        QCOMPARE(image.pixelColor(1200, 40 + 3 * 300), QColor(Qt::white)); // the sheet
        QCOMPARE(image.pixelColor(5, 100), QColor(0x0C, 0x5C, 0x3D));      // the letterhead
        QCOMPARE(qAlpha(image.pixel(1200, 3519 - 3)), 0);                  // bottom strip's end
        QVERIFY(qAlpha(image.pixel(1200, 3 * 1133 + 20)) > 0);             // the shadow under the sheet
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPrescriptionFormTwo t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_prescription_form_two.moc"
