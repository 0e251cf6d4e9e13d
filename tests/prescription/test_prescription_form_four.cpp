#include "core/medicine_line.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "data/database_helper.h"
#include "prescription/add_medicine_dialog.h"
#include "prescription/design_registry.h"
#include "prescription/pdf_facts.h"
#include "prescription/prescription_test_support.h"
#include "prescription/prescription_form_screenfour.h"
#include "prescription/prescription_sheet_four.h"
#include "prescription/prescription_workflow.h"
#include "prescription/sheet_host.h"
#include "prescription/sheet_kit.h"
#include "prescription/suggestion_detecting_new_choice.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/suggestion_box.h"

#include <QCheckBox>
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
using ui::PrescriptionFormScreenFour;

using test::currentMessage;
using test::saveAndConfirm;
using test::medicine;
using test::storedText;
using test::text;

namespace {

// The horizontal centre of `w` in `reference`'s coordinates.
int centreIn(QWidget *w, QWidget *reference)
{
    return w->mapTo(reference, QPoint(w->width() / 2, 0)).x();
}

// Every text a label under `root` shows.
QStringList labelTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

class TestPrescriptionFormFour : public QObject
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
               " ('Paracetamol', NULL, NULL);");
    }
    void cleanup() { test::closeOpenDialogs(); }

    // Header values: the samples without a profile; a profile's English name upper-cased and
    // its English specialty nowhere on the sheet. The three qualification lines stay whatever
    // the profile holds. A new prescription gets the Solar Hijri date alone, whatever
    // "is_shamsi" says.
    void headerValues_data()
    {
        QTest::addColumn<bool>("withProfile");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sample values")
            << false
            << QStringList{"داکتر صمیم روشان", "DR. SAMIM ROSHAN", "« داکتر صمیم روشان »",
                           "متخصص امراض داخله عمومی - اطفال", "Phone: 0700000000",
                           "Address: \u2067شفاخانه ستوری\u2069"};
        QTest::newRow("profile") << true
                                 << QStringList{"ډاکټر احمد", "DR. AHMAD", "« ډاکټر احمد »", "عمومي ډاکټر",
                                                "Phone: 0700 000 000", "Address: \u2067کابل\u2069"};
    }
    void headerValues()
    {
        QFETCH(bool, withProfile);
        QFETCH(QStringList, expected);
        if (withProfile) {
            m_db = m_env.path(QStringLiteral("profile%1.db").arg(++m_clinic));
            test::createClinic(m_db, "doctor", "secret", QStringLiteral("ډاکټر احمد"));
        }
        prefs::setIsShamsi(false);
        seams::setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(10, 0)); });
        PrescriptionFormScreenFour screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        seams::setNow({});
        QCOMPARE((QStringList{text(&screen, "emblemNameLocal"), text(&screen, "nameEn"), text(&screen, "nameLocal"),
                              text(&screen, "specialtyLocal"), text(&screen, "phone"), text(&screen, "addressLocal")}),
                 expected);
        QCOMPARE((QStringList{text(&screen, "qualification1"), text(&screen, "qualification2"),
                              text(&screen, "qualification3")}),
                 (QStringList{"التراسونوګرافر او ایکوکاردیوګرافر (معاینات تلویزیونی رنگه قلب و بطن)",
                              "تثبیت و تشخیص ګراف برقی قلب", "موظف در سرویس داخله عمومی شفاخانه حوزوی"}));
        for (const QString &shown : labelTexts(&screen))
            QVERIFY2(!shown.contains("General Physician", Qt::CaseInsensitive), qPrintable(shown));
        QCOMPARE(text(&screen, "patient_visit_date"), QStringLiteral("1403-1-5"));
        QVERIFY(!screen.pageHeader()->backButton());
        QCOMPARE(screen.pageHeader()->title(), QStringLiteral("د نسخې ډیجیټل ټمپلیټ"));
        QVERIFY2(test::controlsWithoutAccessibleName(&screen).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(&screen).join(", ")));
    }

    // Opening a saved prescription: the dose comes from the four count columns, no category;
    // saving it again keeps the diet advice and oxygen saturation the sheet does not hold and
    // stores the dose split into the counts ("0" for each when it is short).
    void editKeepsWhatTheSheetDoesNotShow()
    {
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("INSERT INTO prescriptions (patient_name, weight, visit_date, complaint, parhez, spo2) "
                   "VALUES ('Zarmina', '21', '1403-2-1', 'fever', 'No salt', '97');"
                   "INSERT INTO prescription_items (prescription_id, medicine_name, morning, noon, afternoon, night, frequency) "
                   "VALUES (1, 'Amoxicillin', '1', NULL, '1', '2', 'old');");
        }
        auto *screen = new PrescriptionFormScreenFour(m_db, 1);
        std::unique_ptr<PrescriptionFormScreenFour> owner(screen);
        QVERIFY(test::waitLoaded(*screen));
        QVERIFY(screen->pageHeader()->backButton());
        QCOMPARE(text(screen, "record_complaint"), QStringLiteral("fever"));
        QCOMPARE(text(screen, "patient_weight"), QStringLiteral("21"));
        const QList<MedicineLine> &lines = screen->workflow()->lines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].dose, QStringLiteral("1-0-1-2"));
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].category, QString());
        auto *dose = screen->sheet()->rxArea()->lines().first()->findChild<QLabel *>("lineDose");
        QCOMPARE(dose->text(), QStringLiteral("1-0-1-2"));

        screen->findChild<QLineEdit *>("patient_age")->setText("7");
        screen->workflow()->addLine(medicine("Paracetamol", "1-1"));
        QSignalSpy closed(screen, &ui::PrescriptionDesignScreen::closed);
        QVERIFY(!saveAndConfirm(*screen).isEmpty());
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(storedText(m_db, "SELECT weight || '|' || parhez || '|' || spo2 || '|' || age FROM prescriptions"),
                 QStringLiteral("21|No salt|97|7"));
        QCOMPARE(storedText(m_db, "SELECT group_concat(frequency || ':' || morning || noon || afternoon || night, ' ') "
                                  "FROM prescription_items"),
                 QStringLiteral("1-0-1-2:1012 1-1:0000"));
    }

    // The dialog of this design: its texts, no checkbox, and the panel that a new name opens.
    void addDialog()
    {
        PrescriptionFormScreenFour screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        auto *choice = qobject_cast<ui::SuggestionDetectingNewChoice *>(dialog->choice());
        QVERIFY(choice);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("دوا اضافه کول / Add Medicine"));
        QCOMPARE(choice->nameBox()->placeholderText(), QStringLiteral("دوا ولټوئ یا نوی نوم ولیکئ..."));
        QCOMPARE(choice->nameBox()->entryAt(0).label, QStringLiteral("Amoxicillin (Amoxil)"));
        QVERIFY(dialog->findChildren<QCheckBox *>().isEmpty());
        QStringList hints;
        for (QLineEdit *box : dialog->doseBoxes())
            hints << box->placeholderText();
        QCOMPARE(hints, (QStringList{"صبح", "چاشت", "دیگر", "شب"}));
        QCOMPARE(dialog->mgBox()->placeholderText(), QStringLiteral("ملیگرام (e.g. 500mg)"));

        QVERIFY(!choice->newMedicinePanel()->isVisible());
        choice->nameBox()->insert("Zincovit");
        QVERIFY(choice->newMedicinePanel()->isVisible());
        QVERIFY(labelTexts(choice->newMedicinePanel()).contains(
            QStringLiteral("⚠️ دا نوې دوا ده! معلومات یې بشپړ کړئ ترڅو ډیټابیس کې ثبت شي:")));
        QVERIFY2(test::controlsWithoutAccessibleName(dialog).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(dialog).join(", ")));
        dialog->cancelButton()->click();
        QVERIFY(screen.workflow()->lines().isEmpty());
    }

    // The patient line, broken by its bars, gives its boxes room by need: a long name takes the
    // room the others leave, and the age, weight and date still print whole.
    void patientLineRoomByNeed()
    {
        PrescriptionFormScreenFour screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.workflow()->setField("patient_name", QStringLiteral("عبدالرحمن محمدزی ولد حاجی عبدالغفور"));
        screen.workflow()->setField("age", "34/M");
        screen.workflow()->setField("weight", "72");
        QCoreApplication::processEvents();
        for (const char *column : {"patient_patient_name", "patient_age", "patient_weight", "patient_visit_date"}) {
            auto *box = screen.findChild<ui::sheet::SheetField *>(column);
            QVERIFY2(box, column);
            QCOMPARE(box->shownText(), box->text());
        }
    }

    // Twenty lines: the table continues on further sheets with its head, the numbering goes
    // on, the letterhead, patient line and footer repeat, the left column is on the first
    // sheet only, and the PDF has one exact A4 page per sheet holding the lossless 3x capture
    // of exactly the sheet.
    void longListsContinueOnFurtherSheets()
    {
        PrescriptionFormScreenFour screen(m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QLineEdit *>("patient_patient_name")->setText("Wali Khan");
        test::addLongList(screen.workflow());
        ui::SheetHost *host = screen.sheetHost();
        QTRY_VERIFY(host->sheetCount() >= 2);

        int numbered = 0;
        for (int page = 0; page < host->sheetCount(); ++page) {
            ui::PrescriptionSheet *sheet = host->sheet(page);
            ui::sheet::RxArea *rx = sheet->rxArea();
            const QList<QLabel *> head = sheet->findChild<QWidget *>("rxHead")->findChildren<QLabel *>();
            QCOMPARE(head.at(3)->text(), QStringLiteral("Dose / Timing"));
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
                QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineQty"), sheet) - centreIn(head.at(2), sheet)) <= 1);
                QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineDose"), sheet) - centreIn(head.at(3), sheet)) <= 1);
            }
            QCOMPARE(rx->addControl()->isVisibleTo(sheet), page == host->sheetCount() - 1);
            QCOMPARE(sheet->findChild<QLineEdit *>("patient_patient_name")->text(), QStringLiteral("Wali Khan"));
            QCOMPARE(sheet->findChild<QLabel *>("nameLocal")->text(), QStringLiteral("« داکتر صمیم روشان »"));
            QCOMPARE(sheet->findChild<QLabel *>("phone")->text(), QStringLiteral("Phone: 0700000000"));
            QCOMPARE(sheet->findChild<QLineEdit *>("record_bp") != nullptr, page == 0);
            QCOMPARE(sheet->findChild<QPlainTextEdit *>("record_diagnosis") != nullptr, page == 0);
        }
        QCOMPARE(numbered, 20);

        const int sheets = host->sheetCount();
        const test::PdfFacts facts = test::readPdfFacts(saveAndConfirm(screen));
        QVERIFY(facts.valid);
        QCOMPARE(facts.pageCount, sheets);
        QCOMPARE(facts.mediaBoxes, QList<QByteArray>(sheets, "0 0 595.2756 841.8898"));
        QVERIFY(!facts.hasJpeg);
        const int full = int(std::count_if(facts.images.cbegin(), facts.images.cend(), [](const test::PdfImage &i) {
            return i.width == 794 * 3 && i.height == 1123 * 3 && i.filter == "FlateDecode";
        }));
        QVERIFY(full >= sheets);
        QTRY_COMPARE(host->sheetCount(), 1);
    }

    void reachableThroughTheRegistry()
    {
        QCOMPARE(ui::DesignRegistry::chosenDesign(4), 4);
        std::unique_ptr<ui::PrescriptionDesignScreen> page(ui::DesignRegistry::create(4, m_db, std::nullopt));
        QVERIFY(qobject_cast<PrescriptionFormScreenFour *>(page.get()));
    }
};

QTEST_MAIN(TestPrescriptionFormFour)
#include "test_prescription_form_four.moc"
