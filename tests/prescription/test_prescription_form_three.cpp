/*
 * Drives the add-medicine dialog of design 3 from a loaded form screen, working the widgets as a
 * user would and checking the draft's lines and the clinic database. One test walks three dialogs
 * in turn on the same screen, so each stage builds on the lines and catalogue rows the stage
 * before it left. The home folder is redirected once for the whole run, while the clinic file is
 * made anew before each test and open dialogs are closed after it.
 */
#include "data/database_helper.h"
#include "prescription/medicine/add_medicine_dialog.h"
#include "prescription/designs/design_registry.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/medicine/suggestion_or_new_medicine_choice.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"
#include "widgets/suggestion_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kavoru;
using Screen = ui::SheetFormScreen;

using test::currentMessage;
using test::storedText;

class TestPrescriptionFormThree : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }

    // Returns the dialog found by object name after the click. The caller checks for null, because
    // QVERIFY returns from the enclosing function without a value and so cannot stand in a helper
    // that returns a pointer.
    ui::AddMedicineDialog *openDialog(Screen &screen)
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

    // The counter is raised before use, so the first test gets clinic1.db, the next clinic2.db,
    // and no test sees rows stored by another.
    void init()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
        test::createCatalogueClinic(m_db);
    }
    // Runs after a failed check too, when addStep has returned early with its dialog still open.
    void cleanup() { test::closeOpenDialogs(); }

    // The dialog's Add step: a chosen suggestion, typing alone, and a new medicine through the
    // two name boxes, which is stored in the catalogue.
    void addStep()
    {
        Screen screen(ui::DesignRegistry::entry(3), m_db);
        QVERIFY(test::waitLoaded(screen));
        // Held as a reference because the later size checks read the draft's current lines through
        // it without fetching them again.
        const QList<MedicineLine> &lines = screen.draft()->lines();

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
        // Lets events run for 50 ms, so that a delayed close or message would show before the
        // checks that nothing happened.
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
        // The old dialog must be gone before the next opens, since the lookup goes by object name
        // and could find the wrong one.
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
        // The names were typed with spaces around them, so the WHERE clause matches only a trimmed
        // name; the first category entry is stored as id 1.
        QCOMPARE(storedText(m_db, "SELECT name_2 || '|' || category_id FROM medicines WHERE name_1 = 'Zincovit'"),
                 QStringLiteral("Zinc|1"));
        // The catalogue read again: the new medicine is offered from now on.
        dialog = openDialog(screen);
        choice = qobject_cast<ui::SuggestionOrNewMedicineChoice *>(dialog->choice());
        QVERIFY(choice->nameBox()->chooseLabel("Zincovit (Zinc)"));
        dialog->cancelButton()->click();
        // Cancelling adds no line, even with a suggestion chosen.
        QCOMPARE(lines.size(), 2);
    }
};

QTEST_MAIN(TestPrescriptionFormThree)
#include "test_prescription_form_three.moc"
