#include "core/medicine_line.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "data/database_helper.h"
#include "prescription/add_medicine_dialog.h"
#include "prescription/catalogue_drop_down_choice.h"
#include "prescription/design_registry.h"
#include "prescription/pdf_facts.h"
#include "prescription/prescription_form_screensix.h"
#include "prescription/prescription_sheet_six.h"
#include "prescription/prescription_test_support.h"
#include "prescription/prescription_workflow.h"
#include "prescription/sheet_host.h"
#include "prescription/sheet_kit.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace kavoru;
using ui::PrescriptionFormScreenSix;

using test::currentMessage;
using test::medicine;
using test::storedText;
using test::text;

namespace {

// The horizontal centre of `w` in `reference`'s coordinates.
int centreIn(QWidget *w, QWidget *reference)
{
    return w->mapTo(reference, QPoint(w->width() / 2, 0)).x();
}

} // namespace

class TestPrescriptionFormSix : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }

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
               " ('Paracetamol', NULL, NULL);"
               "INSERT INTO usage_instructions (instruction_text) VALUES ('له اوبو سره');");
    }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                w->close();
    }

    // Header values: the samples without a profile; a profile's English name upper-cased and
    // its specialty as stored. A new prescription gets today's Solar Hijri date whatever the
    // calendar preference; weight, diet advice and oxygen saturation have no box.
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
        prefs::setIsShamsi(false);
        seams::setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(10, 0)); });
        PrescriptionFormScreenSix screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        seams::setNow({});
        QCOMPARE((QStringList{text(&screen, "nameEn"), text(&screen, "specialtyEn"), text(&screen, "nameLocal"),
                              text(&screen, "specialtyLocal"), text(&screen, "phone"), text(&screen, "addressLocal")}),
                 expected);
        QCOMPARE(text(&screen, "paper_visit_date"), QStringLiteral("1403/1/5"));
        QVERIFY(!screen.pageHeader()->backButton());
        QCOMPARE(screen.pageHeader()->title(), QStringLiteral("د نسخې ډیجیټل ټمپلیټ"));
        for (QWidget *box : screen.findChildren<QWidget *>()) {
            const QString name = box->objectName();
            QVERIFY2(!name.contains("weight") && !name.contains("parhez") && !name.contains("spo2"),
                     qPrintable(name));
        }
        QVERIFY2(test::controlsWithoutAccessibleName(&screen).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(&screen).join(", ")));
        // Categories are not read.
        QVERIFY(screen.workflow()->catalogue().categories.isEmpty());
        QCOMPARE(screen.workflow()->catalogue().medicines.size(), withProfile ? 0 : 2);
    }

    // Opening a saved prescription: the dose is the four counts joined ("0" for a null count),
    // the line has no category; saving it again keeps the weight, diet advice and oxygen
    // saturation the sheet does not show, and the usage instruction is stored, not printed.
    void editKeepsWhatTheSheetDoesNotShow()
    {
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("INSERT INTO prescriptions (patient_name, weight, visit_date, complaint, parhez, spo2) "
                   "VALUES ('Zarmina', '21', '1403/2/1', 'fever', 'No salt', '97');"
                   "INSERT INTO prescription_items (prescription_id, medicine_name, morning, noon, afternoon, night, "
                   " frequency, timing, usage_instruction) "
                   "VALUES (1, 'Amoxicillin', '1', NULL, '1', '1', 'stale', 'بعد از غذا', 'له اوبو سره');");
        }
        auto *screen = new PrescriptionFormScreenSix(m_db, 1);
        std::unique_ptr<PrescriptionFormScreenSix> owner(screen);
        QVERIFY(test::waitLoaded(*screen));
        QVERIFY(screen->pageHeader()->backButton());
        QCOMPARE(screen->pageHeader()->title(), QStringLiteral("د نسخې ایډیټ او چاپ"));
        QCOMPARE(text(screen, "record_complaint"), QStringLiteral("fever"));
        const QList<MedicineLine> &lines = screen->workflow()->lines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].dose, QStringLiteral("1-0-1-1"));
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].category, QString());
        QWidget *printed = screen->sheet()->rxArea()->lines().first();
        QCOMPARE(printed->findChild<QLabel *>("lineDose")->text(), QStringLiteral("1-0-1-1"));
        QVERIFY(printed->findChild<QLabel *>("lineTiming")->text().contains(QStringLiteral("بعد از غذا")));
        for (QLabel *label : printed->findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(QStringLiteral("له اوبو سره")), qPrintable(label->objectName()));

        screen->findChild<QLineEdit *>("paper_age")->setText("7");
        QSignalSpy closed(screen, &ui::PrescriptionDesignScreen::closed);
        QVERIFY(!test::saveAndConfirm(*screen).isEmpty());
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(storedText(m_db, "SELECT weight || '|' || parhez || '|' || spo2 || '|' || age FROM prescriptions"),
                 QStringLiteral("21|No salt|97|7"));
        QCOMPARE(storedText(m_db, "SELECT frequency || ':' || morning || noon || afternoon || night || ':' "
                                  "|| usage_instruction FROM prescription_items"),
                 QStringLiteral("1-0-1-1:1011:له اوبو سره"));
    }

    // A new prescription: the dose split into the four counts with "0" parts when it has fewer
    // than four; the weight is stored empty, diet advice and oxygen saturation stay null; the
    // form is cleared for the next patient, the date kept.
    void storedDoses_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("counts");
        QTest::newRow("four parts") << "2-0-1-1" << "2|0|1|1";
        QTest::newRow("two parts") << "1-1" << "0|0|0|0";
        QTest::newRow("empty count") << "1--0-1" << "1||0|1";
    }
    void storedDoses()
    {
        QFETCH(QString, dose);
        QFETCH(QString, counts);
        PrescriptionFormScreenSix screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QLineEdit *>("paper_patient_name")->setText("Wali");
        screen.workflow()->addLine(medicine("Amoxicillin", dose));
        QVERIFY(!test::saveAndConfirm(screen).isEmpty());
        QCOMPARE(storedText(m_db, "SELECT frequency FROM prescription_items"), dose);
        QCOMPARE(storedText(m_db, "SELECT morning || '|' || noon || '|' || afternoon || '|' || night FROM prescription_items"),
                 counts);
        QCOMPARE(storedText(m_db, "SELECT weight || '|' || ifnull(parhez, '<null>') || '|' || ifnull(spo2, '<null>') "
                                  "FROM prescriptions"),
                 QStringLiteral("|<null>|<null>"));
        QVERIFY(screen.workflow()->lines().isEmpty());
        QVERIFY(text(&screen, "paper_patient_name").isEmpty());
        QVERIFY(!text(&screen, "paper_visit_date").isEmpty());
    }

    // The dialog from the add control offers the catalogue only: the chosen medicine becomes
    // the line, nothing reaches the catalogue.
    void addFromTheDropDown()
    {
        PrescriptionFormScreenSix screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        auto *choice = qobject_cast<ui::CatalogueDropDownChoice *>(dialog->choice());
        QVERIFY(choice);
        QCOMPARE(choice->medicineBox()->placeholderText(), QStringLiteral("دوا انتخاب کړئ..."));
        choice->medicineBox()->setCurrentIndex(0);
        dialog->mgBox()->setText("500mg");
        dialog->instructionBox()->setCurrentIndex(0);
        dialog->addButton()->click();
        const QList<MedicineLine> &lines = screen.workflow()->lines();
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines[0].name, QStringLiteral("Amoxicillin"));
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].dose, QStringLiteral("1-0-0-1"));
        QCOMPARE(lines[0].instruction, QStringLiteral("له اوبو سره"));
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM medicines"), 2);
    }

    // Every line takes two text lines, the strength on the second; without a strength the
    // second stays empty but keeps its room.
    void strengthOnItsOwnLine()
    {
        PrescriptionFormScreenSix screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        MedicineLine withMg = medicine("Amoxicillin", "1-0-0-1");
        MedicineLine withoutMg = withMg;
        withoutMg.mg.clear();
        screen.workflow()->addLine(withMg);
        screen.workflow()->addLine(withoutMg);
        const QList<QWidget *> lines = screen.sheet()->rxArea()->lines();
        QCOMPARE(lines.size(), 2);
        auto *first = lines[0]->findChild<QLabel *>("lineNames");
        QVERIFY(first->text().contains(QStringLiteral("<br/>")));
        QVERIFY(first->text().contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;250mg")));
        const int oneTextLine = QFontMetrics(first->font()).lineSpacing();
        QVERIFY(first->height() >= 2 * oneTextLine - 4);
        QCOMPARE(lines[1]->height(), lines[0]->height());
    }

    // The patient line gives its boxes room by need: the date, or a long name, prints whole
    // at its size while another box has room to spare.
    void patientLineRoomByNeed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::newRow("date of both calendars") << "" << "1403/12/29 (2025-3-19)";
        QTest::newRow("long name") << "Abdul Rahman Wardak" << "1403/12/29";
    }
    void patientLineRoomByNeed()
    {
        QFETCH(QString, name);
        QFETCH(QString, date);
        PrescriptionFormScreenSix screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.workflow()->setField("visit_date", date);
        screen.workflow()->setField("patient_name", name);
        QCoreApplication::processEvents();
        for (const char *column : {"paper_patient_name", "paper_visit_date"}) {
            auto *box = screen.sheet()->findChild<ui::sheet::SheetField *>(column);
            QCOMPARE(box->shownText(), box->text());
            QCOMPARE(box->shownFont().pixelSize(), 14);
        }
    }

    // Twenty lines: the table continues on further sheets with its head, the numbering goes
    // on, the patient line and footer repeat, the left column is on the first sheet only, and
    // the PDF has one exact A4 page per sheet, each the lossless capture of exactly the sheet.
    void longListsContinueOnFurtherSheets()
    {
        PrescriptionFormScreenSix screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QLineEdit *>("paper_patient_name")->setText("Wali Khan");
        test::addLongList(screen.workflow());
        ui::SheetHost *host = screen.sheetHost();
        QTRY_VERIFY(host->sheetCount() >= 2);

        int numbered = 0;
        for (int page = 0; page < host->sheetCount(); ++page) {
            ui::PrescriptionSheet *sheet = host->sheet(page);
            ui::sheet::RxArea *rx = sheet->rxArea();
            const QList<QLabel *> heads = sheet->findChild<QWidget *>("rxHead")->findChildren<QLabel *>();
            QCOMPARE(heads.at(3)->text(), QStringLiteral("Dose / Timing"));
            const QList<QWidget *> lines = rx->lines();
            QVERIFY(!lines.isEmpty());
            QRect previous;
            for (QWidget *line : lines) {
                const QRect r(line->mapTo(rx, QPoint(0, 0)), line->size());
                QVERIFY2(rx->rect().contains(r), qPrintable(QStringLiteral("page %1").arg(page)));
                QVERIFY(r.height() >= line->minimumSizeHint().height());
                QVERIFY(!previous.isValid() || previous.bottom() < r.top());
                previous = r;
                auto *names = line->findChild<QLabel *>("lineNames");
                QVERIFY(names->text().contains(QStringLiteral(">%1. <").arg(++numbered)));
                // No room left empty under a wrapped name: the line is as tall as its text.
                QVERIFY2(line->height() - 24 - names->heightForWidth(names->width()) <= 16,
                         qPrintable(QStringLiteral("line %1").arg(numbered)));
                // Quantity and dose stand under their heads.
                QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineQty"), sheet) - centreIn(heads.at(2), sheet)) <= 1);
                QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineDose"), sheet) - centreIn(heads.at(3), sheet)) <= 1);
            }
            QCOMPARE(rx->addControl()->isVisibleTo(sheet), page == host->sheetCount() - 1);
            QCOMPARE(sheet->findChild<QLineEdit *>("paper_patient_name")->text(), QStringLiteral("Wali Khan"));
            QCOMPARE(sheet->findChild<QLabel *>("nameEn")->text(), QStringLiteral("DR. NADIR KOHSAR"));
            QCOMPARE(sheet->findChild<QLabel *>("phone")->text(), QStringLiteral("Phone: 0700000000"));
            QCOMPARE(sheet->findChild<QLineEdit *>("record_bp") != nullptr, page == 0);
            QCOMPARE(sheet->findChild<QPlainTextEdit *>("record_diagnosis") != nullptr, page == 0);
        }
        QCOMPARE(numbered, 20);

        const int sheets = host->sheetCount();
        const test::PdfFacts facts = test::readPdfFacts(test::saveAndConfirm(screen));
        QVERIFY(facts.valid);
        QCOMPARE(facts.pageCount, sheets);
        QCOMPARE(facts.mediaBoxes, QList<QByteArray>(sheets, "0 0 595.2756 841.8898"));
        QVERIFY(!facts.hasJpeg);
        QList<int> masks;
        for (const test::PdfImage &image : facts.images)
            if (image.softMask)
                masks << image.softMask;
        int pageImages = 0;
        for (const test::PdfImage &image : facts.images) {
            if (masks.contains(image.number))
                continue;
            QCOMPARE(image.width, 794 * 3);
            QCOMPARE(image.height, 1123 * 3);
            ++pageImages;
        }
        QCOMPARE(pageImages, sheets);
        // The picture fills the page (the sheet has A4's proportions).
        QCOMPARE(facts.drawnImages.size(), 1);
        QVERIFY(qAbs(facts.drawnImages.first().width() - 595.25) < 0.05);
        QVERIFY(qAbs(facts.drawnImages.first().height() - 841.89) < 0.05);
        QTRY_COMPARE(host->sheetCount(), 1);
    }

    void reachableThroughTheRegistry()
    {
        QCOMPARE(ui::DesignRegistry::chosenDesign(6), 6);
        std::unique_ptr<ui::PrescriptionDesignScreen> page(ui::DesignRegistry::create(6, m_db, std::nullopt));
        QVERIFY(qobject_cast<PrescriptionFormScreenSix *>(page.get()));
    }
};

QTEST_MAIN(TestPrescriptionFormSix)
#include "test_prescription_form_six.moc"
