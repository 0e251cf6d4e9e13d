#include "core/medicine_line.h"
#include "core/seams.h"
#include "data/database_helper.h"
#include "prescription/add_medicine_dialog.h"
#include "prescription/design_registry.h"
#include "prescription/pdf_facts.h"
#include "prescription/prescription_test_support.h"
#include "prescription/prescription_form_screenthree.h"
#include "prescription/prescription_sheet_three.h"
#include "prescription/prescription_workflow.h"
#include "prescription/sheet_host.h"
#include "prescription/sheet_kit.h"
#include "prescription/suggestion_or_new_medicine_choice.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/suggestion_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace kavoru;
using ui::PrescriptionFormScreenThree;

using test::currentMessage;
using test::saveAndConfirm;
using test::medicine;
using test::scalar;
using test::storedText;
using test::text;

namespace {

// The horizontal centre of `w` in `reference`'s coordinates.
int centreIn(QWidget *w, QWidget *reference)
{
    return w->mapTo(reference, QPoint(w->width() / 2, 0)).x();
}

} // namespace

class TestPrescriptionFormThree : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }


    ui::AddMedicineDialog *openDialog(PrescriptionFormScreenThree &screen)
    {
        screen.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        return test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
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
        db::Connection c = DatabaseHelper::openClinicDatabase(m_db);
        c.exec("INSERT INTO categories (name) VALUES ('Antibiotics');"
               "INSERT INTO medicines (name_1, name_2, category_id) VALUES ('Amoxicillin', 'Amoxil', 1),"
               " ('Paracetamol', NULL, NULL);");
    }
    void cleanup() { test::closeOpenDialogs(); }

    // Header values: the samples without a profile; a profile's English name upper-cased and
    // its specialty as stored. A new prescription gets today's date; the weight has no box.
    void headerValues_data()
    {
        QTest::addColumn<bool>("withProfile");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sample values")
            << false
            << QStringList{"DR. NADIR KOHSAR", "Bariatric & Metabolic Surgeon", "ډاکټر نادر کوهسار",
                           "فوق تخصص جراحی عمومی و لایپراسکوپی پیشرفته", "Phone: 0700000000",
                           "Address: \u2067هرات، افغانستان\u2069"};
        QTest::newRow("profile") << true
                                 << QStringList{"DR. AHMAD", "General Physician", "ډاکټر احمد", "عمومي ډاکټر",
                                                "Phone: 0700 000 000", "Address: \u2067کابل\u2069"};
    }
    void headerValues()
    {
        QFETCH(bool, withProfile);
        QFETCH(QStringList, expected);
        if (withProfile) {
            m_db = m_env.path(QStringLiteral("profile%1.db").arg(++m_clinic));
            test::createClinic(m_db, "doctor", "secret");
        }
        seams::setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(10, 0)); });
        PrescriptionFormScreenThree screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        seams::setNow({});
        QCOMPARE((QStringList{text(&screen, "nameEn"), text(&screen, "specialtyEn"), text(&screen, "nameLocal"),
                              text(&screen, "specialtyLocal"), text(&screen, "phone"), text(&screen, "addressLocal")}),
                 expected);
        QCOMPARE(text(&screen, "paper_visit_date"), QStringLiteral("1403/1/5 (2024-3-24)"));
        QVERIFY(!screen.pageHeader()->backButton());
        QCOMPARE(screen.pageHeader()->title(), QStringLiteral("د نسخې ډیجیټل ټمپلیټ"));
        for (QLineEdit *box : screen.findChildren<QLineEdit *>())
            QVERIFY2(!box->objectName().contains("weight"), qPrintable(box->objectName()));
        QVERIFY2(test::controlsWithoutAccessibleName(&screen).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(&screen).join(", ")));
    }

    // The patient line gives its boxes room by need: today's date in both calendars prints
    // whole at its size beside a usual name, taking room the age box does not use.
    void patientLineRoomByNeed()
    {
        PrescriptionFormScreenThree screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.workflow()->setField("visit_date", "1403/12/29 (2025-3-19)");
        screen.workflow()->setField("patient_name", "Wali Khan Ahmadzai");
        screen.workflow()->setField("age", "34");
        QCoreApplication::processEvents();
        for (const char *column : {"paper_patient_name", "paper_age", "paper_visit_date"}) {
            auto *box = screen.sheet()->findChild<ui::sheet::SheetField *>(column);
            QCOMPARE(box->shownText(), box->text());
            QCOMPARE(box->shownFont().pixelSize(), 14);
        }
    }

    // Opening a saved prescription: the dose comes from `frequency` ("1-0-0-1" when null);
    // saving it again keeps the weight, diet advice and oxygen saturation the sheet does not show.
    void editKeepsWhatTheSheetDoesNotShow()
    {
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("INSERT INTO prescriptions (patient_name, weight, visit_date, complaint, parhez, spo2) "
                   "VALUES ('Zarmina', '21', '1403/2/1', 'fever', 'No salt', '97');"
                   "INSERT INTO prescription_items (prescription_id, medicine_name, morning, noon, afternoon, night, frequency) "
                   "VALUES (1, 'Amoxicillin', '1', '1', '1', '1', '2-0-2');"
                   "INSERT INTO prescription_items (prescription_id, medicine_name, frequency) VALUES (1, 'Gone', NULL);");
        }
        auto *screen = new PrescriptionFormScreenThree(m_db, 1);
        std::unique_ptr<PrescriptionFormScreenThree> owner(screen);
        QVERIFY(test::waitLoaded(*screen));
        QVERIFY(screen->pageHeader()->backButton());
        QCOMPARE(text(screen, "record_complaint"), QStringLiteral("fever"));
        const QList<MedicineLine> &lines = screen->workflow()->lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].dose, QStringLiteral("2-0-2"));
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].category, QString());
        QCOMPARE(lines[1].dose, QStringLiteral("1-0-0-1"));
        auto *dose = screen->sheet()->rxArea()->lines().first()->findChild<QLabel *>("lineDose");
        QCOMPARE(dose->text(), QStringLiteral("2-0-2"));

        screen->findChild<QLineEdit *>("paper_age")->setText("7");
        QSignalSpy closed(screen, &ui::PrescriptionDesignScreen::closed);
        QVERIFY(!saveAndConfirm(*screen).isEmpty());
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(storedText(m_db, "SELECT weight || '|' || parhez || '|' || spo2 || '|' || age FROM prescriptions"),
                 QStringLiteral("21|No salt|97|7"));
        QCOMPARE(storedText(m_db, "SELECT group_concat(frequency || ':' || morning || noon || afternoon || night, ' ') "
                                  "FROM prescription_items"),
                 QStringLiteral("2-0-2:1001 1-0-0-1:1001"));
    }

    // A new prescription: the dose as typed in `frequency`, split into the four counts with
    // "1", "0", "0", "1" when it has fewer than four parts; the weight is stored empty.
    void storedDoses_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("counts");
        QTest::newRow("four parts") << "2-0-1-1" << "2|0|1|1";
        QTest::newRow("three parts") << "1-1-1" << "1|0|0|1";
        QTest::newRow("two parts") << "1-1" << "1|0|0|1";
        QTest::newRow("empty") << "" << "1|0|0|1";
        QTest::newRow("five parts") << "1-2-3-4-5" << "1|2|3|4";
    }
    void storedDoses()
    {
        QFETCH(QString, dose);
        QFETCH(QString, counts);
        PrescriptionFormScreenThree screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QLineEdit *>("paper_patient_name")->setText("Wali");
        screen.workflow()->addLine(medicine("Amoxicillin", dose));
        QVERIFY(!saveAndConfirm(screen).isEmpty());
        QCOMPARE(storedText(m_db, "SELECT frequency FROM prescription_items"), dose);
        QCOMPARE(storedText(m_db, "SELECT morning || '|' || noon || '|' || afternoon || '|' || night FROM prescription_items"),
                 counts);
        QCOMPARE(storedText(m_db, "SELECT weight FROM prescriptions"), QString());
        // Cleared for the next patient, the date kept.
        QVERIFY(screen.workflow()->lines().isEmpty());
        QVERIFY(!text(&screen, "paper_visit_date").isEmpty());
    }

    // The dialog's Add step: a chosen suggestion, typing alone, and a new medicine through the
    // two name boxes, which is stored in the catalogue.
    void addStep()
    {
        PrescriptionFormScreenThree screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        const QList<MedicineLine> &lines = screen.workflow()->lines();

        ui::AddMedicineDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        auto *choice = qobject_cast<ui::SuggestionOrNewMedicineChoice *>(dialog->choice());
        QVERIFY(choice);
        QCOMPARE(choice->newMedicineBox()->text(), QStringLiteral("دوا په لېست کې نشته؟ "));
        QCOMPARE(dialog->doseBoxes().size(), 1);
        QCOMPARE(dialog->doseBoxes().first()->text(), QStringLiteral("1-0-0-1"));
        QVERIFY2(test::controlsWithoutAccessibleName(dialog).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(dialog).join(", ")));

        // Typed but not chosen: Add does nothing, silently.
        choice->nameBox()->insert("Amoxicillin");
        dialog->addButton()->click();
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QVERIFY(!currentMessage());
        QVERIFY(lines.isEmpty());
        // Chosen, then typed over: no longer chosen.
        QVERIFY(choice->nameBox()->chooseLabel("Paracetamol"));
        QCOMPARE(choice->selectedName(), QStringLiteral("Paracetamol"));
        choice->nameBox()->insert("x");
        QCOMPARE(choice->selectedName(), QString());

        QVERIFY(choice->nameBox()->chooseLabel("Amoxicillin (Amoxil)"));
        dialog->doseBoxes().first()->setText("1-1-1");
        dialog->addButton()->click();
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines[0].name, QStringLiteral("Amoxicillin"));
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].dose, QStringLiteral("1-1-1"));
        QCOMPARE(lines[0].timing, QStringLiteral("بعد از غذا"));
        QTRY_VERIFY(!test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog")));

        // A new medicine: the suggestion box gives way to the name boxes and the category.
        dialog = openDialog(screen);
        choice = qobject_cast<ui::SuggestionOrNewMedicineChoice *>(dialog->choice());
        choice->newMedicineBox()->setChecked(true);
        QVERIFY(!choice->nameBox()->isVisible());
        QVERIFY(choice->firstNameBox()->isVisible());
        choice->firstNameBox()->setText("  Zincovit ");
        choice->secondNameBox()->setText(" Zinc ");
        choice->categoryBox()->setCurrentIndex(0);
        dialog->addButton()->click();
        QTRY_COMPARE(lines.size(), 2);
        QCOMPARE(lines[1].name, QStringLiteral("Zincovit"));
        QCOMPARE(lines[1].name2, QStringLiteral("Zinc"));
        QTRY_VERIFY(!test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog")));
        QCOMPARE(storedText(m_db, "SELECT name_2 || '|' || category_id FROM medicines WHERE name_1 = 'Zincovit'"),
                 QStringLiteral("Zinc|1"));
        // The catalogue read again: the new medicine is offered from now on.
        dialog = openDialog(screen);
        choice = qobject_cast<ui::SuggestionOrNewMedicineChoice *>(dialog->choice());
        QVERIFY(choice->nameBox()->chooseLabel("Zincovit (Zinc)"));
        dialog->cancelButton()->click();
        QCOMPARE(lines.size(), 2);
    }

    // Twenty lines: the table continues on further sheets with its head, the numbering goes
    // on, the patient line and footer repeat, the left column is on the first sheet only, and
    // the PDF has one A4 page per sheet.
    void longListsContinueOnFurtherSheets()
    {
        PrescriptionFormScreenThree screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QLineEdit *>("paper_patient_name")->setText("Wali Khan");
        test::addLongList(screen.workflow());
        ui::SheetHost *host = screen.sheetHost();
        QTRY_VERIFY(host->sheetCount() >= 2);

        int numbered = 0;
        for (int page = 0; page < host->sheetCount(); ++page) {
            ui::PrescriptionSheet *sheet = host->sheet(page);
            ui::sheet::RxArea *rx = sheet->rxArea();
            auto *headQty = sheet->findChild<QWidget *>("rxHead")->findChildren<QLabel *>().at(2);
            auto *headDose = sheet->findChild<QWidget *>("rxHead")->findChildren<QLabel *>().at(3);
            QCOMPARE(headQty->text(), QStringLiteral("Qty"));
            const QList<QWidget *> lines = rx->lines();
            QVERIFY(!lines.isEmpty());
            QRect previous;
            for (QWidget *line : lines) {
                const QRect r(line->mapTo(rx, QPoint(0, 0)), line->size());
                QVERIFY2(rx->rect().contains(r), qPrintable(QStringLiteral("page %1").arg(page)));
                QVERIFY(r.height() >= line->minimumSizeHint().height());
                QVERIFY(!previous.isValid() || previous.bottom() < r.top());
                previous = r;
                QVERIFY(line->findChild<QLabel *>("lineNames")->text().contains(QStringLiteral(">%1. <").arg(++numbered)));
                // The quantity and dose stand under their heads.
                QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineQty"), sheet) - centreIn(headQty, sheet)) <= 1);
                QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineDose"), sheet) - centreIn(headDose, sheet)) <= 1);
            }
            QCOMPARE(rx->addControl()->isVisibleTo(sheet), page == host->sheetCount() - 1);
            QCOMPARE(sheet->findChild<QLineEdit *>("paper_patient_name")->text(), QStringLiteral("Wali Khan"));
            QCOMPARE(sheet->findChild<QLabel *>("phone")->text(), QStringLiteral("Phone: 0700000000"));
            QCOMPARE(sheet->findChild<QLineEdit *>("record_bp") != nullptr, page == 0);
            QCOMPARE(sheet->findChild<QPlainTextEdit *>("record_diagnosis") != nullptr, page == 0);
        }
        QCOMPARE(numbered, 20);

        const int sheets = host->sheetCount();
        const test::PdfFacts facts = test::readPdfFacts(saveAndConfirm(screen));
        QCOMPARE(facts.pageCount, sheets);
        QCOMPARE(facts.mediaBoxes, QList<QByteArray>(sheets, "0 0 595.2756 841.8898"));
        // The captured region is exactly the sheet.
        QVERIFY(std::any_of(facts.images.cbegin(), facts.images.cend(), [](const test::PdfImage &i) {
            return i.width == 794 * 3 && i.height == 1123 * 3;
        }));
        QTRY_COMPARE(host->sheetCount(), 1);
    }

    void reachableThroughTheRegistry()
    {
        QCOMPARE(ui::DesignRegistry::chosenDesign(3), 3);
        std::unique_ptr<ui::PrescriptionDesignScreen> page(ui::DesignRegistry::create(3, m_db, std::nullopt));
        QVERIFY(qobject_cast<PrescriptionFormScreenThree *>(page.get()));
    }
};

QTEST_MAIN(TestPrescriptionFormThree)
#include "test_prescription_form_three.moc"
