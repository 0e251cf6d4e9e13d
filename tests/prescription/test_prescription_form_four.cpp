/*
 * Runs Qt Test checks on design 4 of the prescription form, building a real screen over a clinic
 * database made for the test. The set-up slots prepare the UI and give each test a new database
 * path, which the screen reads as it loads. A test must therefore wait for loading to end before
 * it looks up labels by object name or opens the medicine dialog. The checks cover the
 * letterhead's texts, the contrast of the English name, and the dialog up to its cancellation.
 */
#include "data/database_helper.h"
#include "prescription/medicine/add_medicine_dialog.h"
#include "prescription/designs/design_registry.h"
#include "prescription/prescription_test_support.h"
#include "prescription/printed_contrast.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/session/prescription_session.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/medicine/suggestion_detecting_new_choice.h"
#include "support/ui_test_support.h"
#include "widgets/suggestion_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kavoru;
using Screen = ui::SheetFormScreen;

using test::text;

namespace {

// Every text a label under `root` shows.
QStringList labelTexts(QWidget *root)
{
    QStringList texts;
    // The search is recursive and does not ask whether a label is visible, so texts in hidden
    // labels are returned too.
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
    // Numbers the database files; raised before use, and shared by both name patterns, so no two
    // tests open the same file.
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
        test::createCatalogueClinic(m_db);
    }
    // Runs after a failed check as well: QVERIFY returns from the test at once, and a dialog left
    // open would otherwise be found by the next test.
    void cleanup() { test::closeOpenDialogs(); }

    // The letterhead's three qualification lines belong to the sheet: they stay whatever the
    // profile holds, and the profile's English specialty is printed nowhere.
    void qualificationsBelongToTheSheet()
    {
        // Replaces the path init() has just set, because this test needs a clinic with a known
        // doctor. In a full run init() makes clinic1.db and this line names profile2.db.
        m_db = m_env.path(QStringLiteral("profile%1.db").arg(++m_clinic));
        test::createClinic(m_db, "doctor", "secret", QStringLiteral("ډاکټر احمد"));
        Screen screen(ui::DesignRegistry::entry(4), m_db);
        QVERIFY(test::waitLoaded(screen));
        QCOMPARE(text(&screen, "nameEn"), QStringLiteral("DR. AHMAD")); // the profile was read
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{text(&screen, "qualification1"), text(&screen, "qualification2"),
                              text(&screen, "qualification3")}),
                 (QStringList{"التراسونوګرافر او ایکوکاردیوګرافر (معاینات تلویزیونی رنگه قلب و بطن)",
                              "تثبیت و تشخیص ګراف برقی قلب", "موظف در سرویس داخله عمومی شفاخانه حوزوی"}));
        for (const QString &shown : labelTexts(&screen))
            QVERIFY2(!shown.contains("General Physician", Qt::CaseInsensitive), qPrintable(shown));
    }

    // The English name under the emblem falls on the red band: it reads at least 4.5 : 1
    // against every colour the letterhead draws behind it (teal on the red read 1.15 : 1), a
    // short name and a long one that wraps onto the teal field alike.
    void englishNameReadsOnTheBand()
    {
        Screen screen(ui::DesignRegistry::entry(4), m_db);
        QVERIFY(test::waitLoaded(screen));
        QWidget *sheet = screen.sheetHost()->sheet(0);
        auto *name = sheet->findChild<QLabel *>("nameEn");
        for (const QString &shown : {QStringLiteral("DR. AHMAD"), QStringLiteral("DR. AHMAD KARIMI WARDAK")}) {
            name->setText(shown);
            // The new text only posts a layout request; delivering it here settles the label's
            // geometry before the sheet is measured.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const test::PrintedContrast contrast = test::printedContrast(sheet, name);
            // The text share must pass 0.02 too, so a good ratio measured on almost no visible
            // text does not count.
            QVERIFY2(contrast.textShare > 0.02 && contrast.least >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 : 1 against %3, text %4")
                                    .arg(shown)
                                    .arg(contrast.least)
                                    .arg(contrast.worst.name())
                                    .arg(contrast.textShare)));
        }
    }

    // The dialog of this design: its texts, no checkbox, and the panel that a new name opens.
    void addDialog()
    {
        Screen screen(ui::DesignRegistry::entry(4), m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        // The cast gives null if the dialog was built with another kind of choice, and the check
        // below stops the test before it is used.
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

        // isVisible() also needs every ancestor shown, so the second check proves that the dialog
        // itself is on screen.
        QVERIFY(!choice->newMedicinePanel()->isVisible());
        choice->nameBox()->insert("Zincovit");
        QVERIFY(choice->newMedicinePanel()->isVisible());
        QVERIFY(labelTexts(choice->newMedicinePanel())
                    .contains(QStringLiteral("⚠️ دا نوې دوا ده! معلومات یې بشپړ کړئ ترڅو ډیټابیس کې ثبت "
                                             "شي:")));
        QVERIFY2(test::controlsWithoutAccessibleName(dialog).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(dialog).join(", ")));
        dialog->cancelButton()->click();
        // A name was typed before cancelling, so an empty draft shows that cancelling adds no
        // line.
        QVERIFY(screen.draft()->lines().isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included after
// it.
QTEST_MAIN(TestPrescriptionFormFour)
#include "test_prescription_form_four.moc"
