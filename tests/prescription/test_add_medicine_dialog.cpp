/*
 * Drives the add-medicine dialog through its real widgets and checks the prescription line it
 * hands back and the rows it leaves in the catalogue file. Before every test row, init() writes a
 * new clinic file with four medicines and loads a design 2 screen on it; tests of other designs
 * build their own screen or dialog on the same file. Most checks follow one path: type or choose a
 * name, press Add, wait for the line, then compare the medicines table through medicinesInFile().
 * Catalogue loading and inserts finish later through the event loop, so their results are awaited
 * with QTRY macros, while states that must hold during an insert are checked right after the
 * click.
 */
#include "core/log.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "prescription/medicine/add_medicine_dialog.h"
#include "prescription/medicine/catalogue_drop_down_choice.h"
#include "prescription/designs/one/design_one_screen.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/session/prescription_session.h"
#include "prescription/medicine/search_with_new_checkbox_choice.h"
#include "prescription/medicine/suggestion_detecting_new_choice.h"
#include "prescription/medicine/suggestion_medicine_choice.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"
#include "widgets/suggestion_box.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>

#include <QtTest>

using namespace kavoru;
using ui::AddMedicineDialog;
using ui::SuggestionMedicineChoice;

namespace {

// Reads the table afresh on each call, one "name_1|name_2|category_id" string per row in id order,
// so a newly inserted medicine comes last. NULL is written as "<null>" to keep it apart from an
// empty string: the fixture gives "Paracetamol|<null>|2" but "ORS||7".
QStringList medicinesInFile(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(QStringLiteral("SELECT name_1, name_2, category_id FROM medicines ORDER BY id"));
    QStringList rows;
    while (s.step())
        rows << QStringList{s.text(0), s.isNull(1) ? "<null>" : s.text(1), s.isNull(2) ? "<null>" : s.text(2)}.join(
            '|');
    return rows;
}

} // namespace

// Members are destroyed in reverse order, so m_screen goes before m_env, which supplies the path
// of the database the screen works on.
class TestAddMedicineDialog : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    // Numbers the clinic files, so that every test row starts from an untouched catalogue whatever
    // the row before it stored.
    int m_clinic = 0;
    std::unique_ptr<ui::SheetFormScreen> m_screen;

    // Opens the dialog the way a user does, through the screen's own control. The lookup can
    // follow directly because click() returns while the dialog stays open. It serves m_screen
    // alone; the Design One tests repeat these steps on their own screen.
    AddMedicineDialog *openDialog()
    {
        m_screen->findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        return test::findTopLevel<AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
    }
    // The dialog as the active window with the keyboard in its name box, as after a click.
    static bool activate(AddMedicineDialog *dialog)
    {
        // A widget has the keyboard focus only inside the active window, and activation is up to
        // the window system, so it is awaited before the focus is set. Tests that send key presses
        // and expect the suggestion list call this first; the result is false when the window
        // never becomes active.
        dialog->activateWindow();
        if (!QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }))
            return false;
        choice(dialog)->nameBox()->setFocus(Qt::MouseFocusReason);
        return choice(dialog)->nameBox()->hasFocus();
    }
    static SuggestionMedicineChoice *choice(AddMedicineDialog *dialog)
    {
        // Gives null for a design whose dialog uses another kind of choice, so it suits the
        // dialogs of m_screen. The other designs' tests cast to their own choice class.
        return qobject_cast<SuggestionMedicineChoice *>(dialog->choice());
    }
    // Returns the draft's own list by reference and is evaluated again on each QTRY attempt, which
    // is how the waits below notice a line that arrives later.
    const QList<MedicineLine> &lines() const { return m_screen->draft()->lines(); }

private slots:
    void initTestCase() { test::initUiTests(); }

    // Runs before each test function and again before each of its data rows. The file has to be
    // filled before the screen is created, since the screen reads the catalogue while loading.
    void init()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
        {
            db::Connection c = DatabaseHelper::openClinicDatabase(m_db);
            // The rows get the ids 1 to 4 in this order, and the tests rely on them. Each covers a
            // case: a second name with a category, a NULL second name, an empty second name with a
            // category id that does not exist (7), and a namesake of the first that differs in
            // second name and category.
            c.exec("INSERT INTO categories (id, name) VALUES (1, 'Antibiotics'), (2, 'مسکن');"
                   "INSERT INTO medicines (name_1, name_2, category_id) VALUES "
                   " ('Amoxicillin', 'Amoxil', 1), ('Paracetamol', NULL, 2), ('ORS', '', 7),"
                   " ('Amoxicillin', 'Moxatag', 2);"
                   "INSERT INTO usage_instructions (instruction_text) VALUES ('Before sleep'), ('له اوبو سره');");
        }
        m_screen = std::make_unique<ui::SheetFormScreen>(ui::DesignRegistry::entry(2), m_db);
        m_screen->show();
        // Loading runs in the background. The dialog offers the catalogue held by the screen's
        // draft, so a dialog opened earlier could lack the medicines.
        QTRY_VERIFY(!m_screen->session()->isLoading());
    }
    // Runs after a failed test as well, where a dialog may still be open. It is closed before the
    // screen goes, as its object name is the same one the next test looks up.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                w->close();
        m_screen.reset();
    }

    // What the dialog offers and how it starts.
    void openedDialog()
    {
        AddMedicineDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("دوا اضافه کول / Add Medicine"));
        ui::SuggestionBox *box = choice(dialog)->nameBox();
        QCOMPARE(box->placeholderText(), QStringLiteral("دوا ولټوئ یا نوی نوم ولیکئ..."));
        QStringList labels;
        for (int i = 0; i < box->entryCount(); ++i)
            labels << box->entryAt(i).label;
        // Category prefix only with a category; second name only when not empty.
        QCOMPARE(labels, (QStringList{"Antibiotics - Amoxicillin (Amoxil)", "مسکن - Paracetamol", "ORS",
                                      "مسکن - Amoxicillin (Moxatag)"}));
        QCOMPARE(dialog->mgBox()->text(), QString());
        QCOMPARE(dialog->qtyBox()->text(), QStringLiteral("3"));
        QStringList doses;
        // Pairs each count with its placeholder, so one comparison covers the default dose 1-0-0-1
        // and the order of the four boxes. Later tests index doseBoxes() by this order.
        for (QLineEdit *dose : dialog->doseBoxes())
            doses << dose->text() + ":" + dose->placeholderText();
        QCOMPARE(doses, (QStringList{"1:M", "0:N", "0:A", "1:N"}));
        // The counts run from left to right, in the same order as the dose text built from them.
        QCOMPARE(dialog->doseBoxes().first()->parentWidget()->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(dialog->timingBox()->currentText(), QStringLiteral("بعد از غذا"));
        QCOMPARE(dialog->timingBox()->count(), 4);
        // No instruction is preselected, unlike the timing, which starts on an entry.
        QCOMPARE(dialog->instructionBox()->currentIndex(), -1);
        QVERIFY(!choice(dialog)->newMedicineBox()->isChecked());
        QVERIFY2(test::controlsWithoutAccessibleName(dialog).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(dialog).join(", ")));
    }

    // A catalogue name typed in other letter case: the checkbox switches off and is disabled,
    // the line carries the catalogue's spelling, nothing is added to the catalogue.
    void typedCatalogueName_data()
    {
        QTest::addColumn<QString>("typed");
        // The first row shows that surrounding blanks and letter case are ignored; the second that
        // the full label shown in the list counts as a catalogue name too, not just the first
        // name.
        QTest::newRow("first name") << "  amoxiCILLIN ";
        QTest::newRow("label") << "ANTIBIOTICS - amoxicillin (amoxil)";
    }
    void typedCatalogueName()
    {
        QFETCH(QString, typed);
        AddMedicineDialog *dialog = openDialog();
        SuggestionMedicineChoice *c = choice(dialog);
        // Ticked beforehand so that the match has something to switch off; otherwise the check
        // below would pass on the box's initial state.
        c->newMedicineBox()->setChecked(true);
        c->nameBox()->insert(typed);
        QVERIFY(c->matchesCatalogue());
        QVERIFY(!c->newMedicineBox()->isChecked());
        QVERIFY(!c->newMedicineBox()->isEnabled());
        c->nameBox()->insert("x"); // no longer a catalogue name
        QVERIFY(!c->matchesCatalogue());
        QVERIFY(c->newMedicineBox()->isEnabled());
        // Takes the "x" away again, so the dialog is back on a catalogue name when Add is pressed.
        c->nameBox()->backspace();

        dialog->mgBox()->insert("500mg");
        // Only the second count changes. The others keep their defaults 1, 0 and 1, which gives
        // the expected dose 1-2-0-1.
        dialog->doseBoxes()[1]->setText("2");
        dialog->timingBox()->setCurrentIndex(3);
        dialog->instructionBox()->setCurrentIndex(1);
        dialog->addButton()->click();
        QTRY_COMPARE(lines().size(), 1);
        MedicineLine expected;
        expected.name = "Amoxicillin";
        // Two medicines are called Amoxicillin. A typed name takes the first in catalogue order,
        // so the second name is Amoxil and not Moxatag.
        expected.name2 = "Amoxil";
        expected.category = "Antibiotics";
        expected.mg = "500mg";
        expected.qty = "3";
        expected.dose = "1-2-0-1";
        expected.timing = "تشې معدې";
        expected.instruction = "له اوبو سره";
        QCOMPARE(lines().first(), expected);
        QVERIFY(!test::findTopLevel<AddMedicineDialog>("addMedicineDialog"));
        // Still the four fixture rows, so the match led to no insert.
        QCOMPARE(medicinesInFile(m_db).size(), 4);
    }

    // A medicine the patient's allergies match asks first, whichever of its names or its
    // category matches; declined, nothing is added and the dialog stays with what was typed.
    void allergyAsksFirst_data()
    {
        QTest::addColumn<QString>("allergies");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asked"); // the allergy named, empty when nothing is asked
        QTest::addColumn<bool>("confirm");
        // The rows match in different ways: "antibiotic" is part of the category Antibiotics in
        // other letter case, "amoxil" is the second entry of a comma-separated list and equals a
        // second name, and the third compares Pashto text with a category. Penicillin matches
        // nothing about Paracetamol, so the line is added at once.
        QTest::newRow("category, added anyway") << "antibiotic"
                                                << "Amoxicillin"
                                                << "antibiotic" << true;
        QTest::newRow("second name, declined") << "Sulfa, amoxil"
                                               << "Amoxicillin"
                                               << "amoxil" << false;
        QTest::newRow("Pashto category") << "مسکن"
                                         << "Paracetamol"
                                         << "مسکن" << false;
        QTest::newRow("no match: not asked") << "penicillin"
                                             << "Paracetamol"
                                             << "" << true;
    }
    void allergyAsksFirst()
    {
        QFETCH(QString, allergies);
        QFETCH(QString, typed);
        QFETCH(QString, asked);
        QFETCH(bool, confirm);
        Patient patient;
        patient.id = 1;
        patient.name = QStringLiteral("Mohammad Nabi");
        patient.allergies = allergies;
        // The allergies come from the draft's patient, so the patient is set before the dialog
        // opens.
        m_screen->draft()->setPatient(patient);
        AddMedicineDialog *dialog = openDialog();
        QVERIFY(dialog);
        choice(dialog)->nameBox()->insert(typed);
        dialog->addButton()->click();
        if (asked.isEmpty()) {
            QTRY_COMPARE(lines().size(), 1);
            // Checked after the line has arrived. By then the add step is over, so a missing
            // question means it was not asked rather than not asked yet.
            QVERIFY(!test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog")));
            return;
        }
        ui::ConfirmDialog *question = nullptr;
        // The assignment inside the condition keeps the dialog that the successful attempt found;
        // the extra parentheses mark it as intended.
        QTRY_VERIFY((question = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))));
        QCOMPARE(question->titleText(), i18n::tr("allergy_title"));
        // The line has to wait for the answer: nothing may be in the draft while the question is
        // still open.
        QVERIFY(lines().isEmpty());
        (confirm ? question->yesButton() : question->noButton())->click();
        if (confirm) {
            QTRY_COMPARE(lines().size(), 1);
            QCOMPARE(lines().first().name, typed);
            QVERIFY(!test::findTopLevel<AddMedicineDialog>("addMedicineDialog"));
        } else {
            // That something does not happen cannot be awaited, so the event loop runs for 50 ms
            // to let a wrongly added line show up before the draft is checked.
            QTest::qWait(50);
            QVERIFY(lines().isEmpty());
            // Comparing the pointers shows that the same dialog stayed open, not that a new one
            // was opened in its place.
            QCOMPARE(test::findTopLevel<AddMedicineDialog>("addMedicineDialog"), dialog);
            QCOMPARE(choice(dialog)->nameBox()->text(), typed);
        }
    }

    // The name box with its list open over the strength box: a press on the strength box
    // closes the list without choosing and lands there, so the strength is typed where it
    // belongs.
    void clickOutsideTheList()
    {
        AddMedicineDialog *dialog = openDialog();
        QVERIFY(activate(dialog));
        ui::SuggestionBox *box = choice(dialog)->nameBox();
        QTest::keyClicks(box, "a");
        QTRY_VERIFY(box->suggestionsVisible());
        // Makes sure the test means something: unless the open list covers part of the strength
        // box, the press below would not be a press over the list. The list's geometry is in
        // screen coordinates, hence mapToGlobal.
        QVERIFY(box->suggestionList()->geometry().intersects(
            QRect(dialog->mgBox()->mapToGlobal(QPoint()), dialog->mgBox()->size())));

        QTest::mousePress(dialog->mgBox(), Qt::LeftButton, {}, dialog->mgBox()->rect().center());
        QTest::mouseRelease(dialog->mgBox(), Qt::LeftButton, {}, dialog->mgBox()->rect().center());
        QVERIFY(!box->suggestionsVisible());
        QCOMPARE(box->text(), QStringLiteral("a"));
        // Closing the list must not count as a choice, although "a" has matches.
        QVERIFY(!choice(dialog)->chosenId());
        QTRY_COMPARE(QApplication::focusWidget(), dialog->mgBox());
        // The keys go to whichever widget has the focus instead of to mgBox directly, so the text
        // ends up in the strength box only if the press really moved the keyboard there.
        QTest::keyClicks(QApplication::focusWidget(), "50mg");
        QCOMPARE(dialog->mgBox()->text(), QStringLiteral("50mg"));
        QCOMPARE(box->text(), QStringLiteral("a"));
    }

    // Choosing by a click on a row or by Enter on the highlighted row: the box shows the
    // first name alone, the line takes that very medicine (not its namesake), Enter does not
    // also press Add, and nothing new reaches the catalogue.
    void chooseSuggestion_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("click") << true;
        QTest::newRow("enter") << false;
    }
    void chooseSuggestion()
    {
        QFETCH(bool, byClick);
        AddMedicineDialog *dialog = openDialog();
        QVERIFY(activate(dialog));
        SuggestionMedicineChoice *c = choice(dialog);
        ui::SuggestionBox *box = c->nameBox();
        // "moxat" occurs in the second name Moxatag and nowhere else in the catalogue, so the
        // single row at index 0 is the namesake with id 4.
        QTest::keyClicks(box, "moxat");
        QTRY_VERIFY(box->suggestionsVisible());
        QCOMPARE(box->matchingLabels(), QStringList{"مسکن - Amoxicillin (Moxatag)"});
        if (byClick) {
            QListView *list = box->suggestionList();
            const QRect row = list->visualRect(list->model()->index(0, 0));
            QVERIFY(row.height() >= 28); // rows with room around the text
            // An item view takes mouse events on its viewport, and visualRect() is in viewport
            // coordinates, so the click is sent there.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            // Down highlights the first row and Return chooses it. Without a highlighted row,
            // Return would have no suggestion to take.
            QTest::keyClick(box, Qt::Key_Down);
            QTest::keyClick(box, Qt::Key_Return);
        }
        QCOMPARE(box->text(), QStringLiteral("Amoxicillin"));
        // The box now reads just "Amoxicillin", which fits two medicines. The stored id is what
        // tells them apart, and it is why the line below gets Moxatag, where the typed name would
        // give Amoxil.
        QCOMPARE(c->chosenId(), std::optional<qint64>(4));
        QVERIFY(!box->suggestionsVisible());
        QVERIFY(!c->newMedicineBox()->isEnabled());
        QVERIFY(box->hasFocus());
        QVERIFY(dialog->isVisible());
        // Had Return reached the Add button as well, the dialog would be gone or a line would
        // already be there.
        QVERIFY(lines().isEmpty());

        dialog->addButton()->click();
        QTRY_COMPARE(lines().size(), 1);
        QCOMPARE(lines().first().name, QStringLiteral("Amoxicillin"));
        QCOMPARE(lines().first().name2, QStringLiteral("Moxatag"));
        QCOMPARE(lines().first().category, QStringLiteral("مسکن"));
        QCOMPARE(medicinesInFile(m_db).size(), 4);
    }

    // Editing the text after a choice forgets it: the name then counts by the catalogue alone.
    void editAfterChoosing_data()
    {
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("catalogueEnd");
        // Choosing "para" leaves "Paracetamol" in the box. The first row appends " Forte", which
        // makes a new name, stored with an empty second name and no category. The second deletes
        // the "l" and types it again: the text is the same as before, but the choice is forgotten
        // and the category comes from matching the name.
        QTest::newRow("new name") << 0 << " Forte"
                                  << "Paracetamol Forte"
                                  << "" << QStringList{"Amoxicillin|Moxatag|2", "Paracetamol Forte||<null>"};
        QTest::newRow("same name again") << 1 << "l"
                                         << "Paracetamol"
                                         << "مسکن" << QStringList{"ORS||7", "Amoxicillin|Moxatag|2"};
    }
    void editAfterChoosing()
    {
        QFETCH(int, backspaces);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QStringList, catalogueEnd);
        AddMedicineDialog *dialog = openDialog();
        QVERIFY(activate(dialog));
        SuggestionMedicineChoice *c = choice(dialog);
        ui::SuggestionBox *box = c->nameBox();
        QTest::keyClicks(box, "para");
        QTRY_VERIFY(box->suggestionsVisible());
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(c->chosenId(), std::optional<qint64>(2));

        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), name);
        // Holds for both rows, even where the text ends up equal to the chosen name, so any edit
        // drops the id.
        QVERIFY(!c->chosenId());
        dialog->addButton()->click();
        QTRY_COMPARE(lines().size(), 1);
        QCOMPARE(lines().first().name, name);
        QCOMPARE(lines().first().category, category);
        // Compares the last two rows. With an insert the table has five and these are rows 4 and
        // 5; without one it has four and these are rows 3 and 4, so the same check shows whether
        // anything was added.
        QCOMPARE(medicinesInFile(m_db).mid(medicinesInFile(m_db).size() - 2), catalogueEnd);
    }

    // A name the catalogue lacks is added to it: without the panel, without second name or
    // category; with the panel, with them. Either way it is offered first from then on.
    void newMedicine_data()
    {
        QTest::addColumn<bool>("withPanel");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("category");
        // The name is typed with blanks around it and stored without them. A second name that was
        // not given is stored as an empty string, while a missing category is stored as NULL.
        QTest::newRow("checkbox off") << false << "Cetirizine||<null>"
                                      << "";
        QTest::newRow("checkbox on") << true << "Cetirizine|Zyrtec|2"
                                     << "مسکن";
    }
    void newMedicine()
    {
        QFETCH(bool, withPanel);
        QFETCH(QString, stored);
        QFETCH(QString, category);
        AddMedicineDialog *dialog = openDialog();
        SuggestionMedicineChoice *c = choice(dialog);
        c->nameBox()->insert(" Cetirizine ");
        QVERIFY(!c->matchesCatalogue());
        if (withPanel) {
            c->newMedicineBox()->setChecked(true);
            QVERIFY(c->secondNameBox()->isVisible());
            QCOMPARE(c->categoryBox()->placeholderText(), QStringLiteral("دوا کتګوري انتخاب کړئ..."));
            c->secondNameBox()->insert(" Zyrtec ");
            // Index 1 is the fixture's second category, مسکن with id 2: the line carries its name
            // and the stored row its id.
            c->categoryBox()->setCurrentIndex(1);
        } else {
            QVERIFY(!c->secondNameBox()->isVisible());
        }
        dialog->addButton()->click();
        QTRY_COMPARE(lines().size(), 1);
        QCOMPARE(lines().first().name, QStringLiteral("Cetirizine"));
        QCOMPARE(lines().first().name2, withPanel ? QStringLiteral("Zyrtec") : QString());
        QCOMPARE(lines().first().category, category);
        QCOMPARE(medicinesInFile(m_db).last(), stored);
        // In the draft's catalogue the new medicine comes first, although it is the last row in
        // the file.
        QCOMPARE(m_screen->draft()->catalogue().medicines.first().name1, QStringLiteral("Cetirizine"));

        dialog = openDialog();
        QVERIFY(choice(dialog)->nameBox()->entryAt(0).label.contains("Cetirizine"));
        // The reopened dialog knows the new name without the screen being loaded again, so typing
        // it a second time, in any letter case, is a match and not another new medicine.
        choice(dialog)->nameBox()->insert("cetirizine");
        QVERIFY(choice(dialog)->matchesCatalogue());
        dialog->reject();
    }

    // A name of blanks alone counts as empty: Add shows a message, and the dialog stays open for
    // another try.
    void emptyNameAndCancel()
    {
        AddMedicineDialog *dialog = openDialog();
        choice(dialog)->nameBox()->insert("   ");
        dialog->addButton()->click();
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->titleText(), QStringLiteral("تېروتنه"));
        QCOMPARE(message->messageText(), QStringLiteral("مهرباني وکړئ د دوا نوم ولیکئ یا انتخاب کړئ."));
        message->button()->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(lines().isEmpty());

        // Cancel after typing a new name writes nothing.
        choice(dialog)->nameBox()->setText("Brand new");
        dialog->cancelButton()->click();
        // Waiting for the dialog to disappear first lets the cancel finish, so the two checks
        // after it see the final state.
        QTRY_VERIFY(!test::findTopLevel<AddMedicineDialog>("addMedicineDialog"));
        QVERIFY(lines().isEmpty());
        QCOMPARE(medicinesInFile(m_db).size(), 4);
    }

    // Design Four tells a new name by itself as it is typed: new when no first name equals the
    // text ignoring case, the text untrimmed. A known name is used as typed, with the second
    // name of the medicine spelt exactly so (or of the very entry chosen); a new one is stored
    // in the catalogue as typed, trailing blank and all.
    void detectsNewName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // a suggestion chosen after typing
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("secondName"); // typed into the new-medicine panel
        QTest::addColumn<int>("category");       // chosen in the panel, -1 none
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("stored"); // the catalogue's new last row, empty: none
        // "amoxiCILLIN" is a known name, but no medicine is spelt exactly so, and the line's
        // second name stays empty; "Amoxicillin" finds Amoxil.
        QTest::newRow("other letter case") << "amoxiCILLIN"
                                           << "" << false << "" << -1 << ""
                                           << "";
        QTest::newRow("same spelling") << "Amoxicillin"
                                       << "" << false << "" << -1 << "Amoxil"
                                       << "";
        QTest::newRow("null second name") << "Paracetamol"
                                          << "" << false << "" << -1 << ""
                                          << "";
        QTest::newRow("trailing blank") << "Amoxicillin "
                                        << "" << true << "" << -1 << ""
                                        << "Amoxicillin ||<null>";
        // The first name keeps its leading blank, which is also what makes it new beside ORS,
        // while the second name is trimmed from " Rehydrate " to "Rehydrate".
        QTest::newRow("leading blank") << " ors"
                                       << "" << true << " Rehydrate " << -1 << "Rehydrate"
                                       << " ors|Rehydrate|<null>";
        QTest::newRow("part of a name") << "Amox"
                                        << "" << true << "" << -1 << ""
                                        << "Amox||<null>";
        QTest::newRow("new with category") << "Cetirizine"
                                           << "" << true << "Zyrtec" << 1 << "Zyrtec"
                                           << "Cetirizine|Zyrtec|2";
        // Typed alone, "moxat" would be a new medicine. Choosing the suggestion turns it into a
        // known one with the second name of that very entry, Moxatag instead of Amoxil.
        QTest::newRow("chosen namesake") << "moxat"
                                         << "Amoxicillin (Moxatag)" << false << "" << -1 << "Moxatag"
                                         << "";
    }
    void detectsNewName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(bool, isNew);
        QFETCH(QString, secondName);
        QFETCH(int, category);
        QFETCH(QString, name2);
        QFETCH(QString, stored);
        // Built directly with design 4's traits, because m_screen belongs to design 2; the screen
        // serves as parent and its draft supplies the catalogue. As a local object the dialog is
        // gone before cleanup() deletes the screen. No draft receives the line here, so the
        // signals are recorded instead.
        AddMedicineDialog dialog(m_screen.get(), ui::DesignRegistry::entry(4).traits, m_db,
                                 m_screen->draft()->catalogue());
        auto *c = qobject_cast<ui::SuggestionDetectingNewChoice *>(dialog.choice());
        QVERIFY(c);
        QList<MedicineLine> accepted;
        connect(&dialog, &AddMedicineDialog::lineAccepted, this, [&](const MedicineLine &l) { accepted << l; });
        QSignalSpy added(&dialog, &AddMedicineDialog::medicineAdded);

        c->nameBox()->insert(typed);
        if (!chosen.isEmpty()) {
            // The typed part counts as new until the choice is made, which shows that choosing
            // switches the state back.
            QVERIFY(c->isNewMedicine());
            QVERIFY(c->nameBox()->chooseLabel(chosen));
        }
        QCOMPARE(c->isNewMedicine(), isNew);
        // isVisibleTo() tells whether the panel would be seen if the choice widget were shown, so
        // the check does not depend on the dialog being on screen.
        QCOMPARE(c->newMedicinePanel()->isVisibleTo(c), isNew);
        if (isNew) {
            c->secondNameBox()->insert(secondName);
            c->categoryBox()->setCurrentIndex(category);
        }
        dialog.addButton()->click();
        QTRY_COMPARE(accepted.size(), 1);
        // Takes the part of the label before " (": "Amoxicillin (Moxatag)" becomes "Amoxicillin".
        const QString name = chosen.isEmpty() ? typed : chosen.section(" (", 0, 0);
        QCOMPARE(accepted.first().name, name);
        QCOMPARE(accepted.first().name2, name2);
        // The line has no category here, not even in the row that picks one in the panel: that
        // category goes into the stored medicine alone.
        QCOMPARE(accepted.first().category, QString());
        // medicineAdded accompanies the insert: one signal when a row is stored, none when a known
        // name is used.
        QCOMPARE(added.size(), stored.isEmpty() ? 0 : 1);
        const QStringList catalogue = medicinesInFile(m_db);
        QCOMPARE(catalogue.size(), stored.isEmpty() ? 4 : 5);
        if (!stored.isEmpty())
            QCOMPARE(catalogue.last(), stored);
    }

    // The catalogue drop-down (Design Six; its texts come from the design's traits): entries
    // "name_1 (name_2)" in catalogue order, nothing typed or chosen at first; Add without a
    // choice does nothing; a chosen entry becomes the line with that very medicine's second
    // name (not its namesake's), and the catalogue is never written.
    void catalogueDropDown()
    {
        ui::DesignTraits traits = ui::DesignRegistry::entry(6).traits;
        QCOMPARE(traits.addDialog.choice, ui::MedicineChoiceKind::CatalogueDropDown);
        const Catalogue catalogue = m_screen->draft()->catalogue();
        AddMedicineDialog dialog(m_screen.get(), traits, m_db, catalogue);
        dialog.show();
        // This local variable hides the class's choice() helper, which casts to the suggestion
        // choice and would give null for this dialog.
        auto *choice = qobject_cast<ui::CatalogueDropDownChoice *>(dialog.choice());
        QVERIFY(choice);
        QComboBox *box = choice->medicineBox();
        QVERIFY(!box->isEditable());
        QCOMPARE(box->placeholderText(), QStringLiteral("دوا انتخاب کړئ..."));
        QCOMPARE(box->currentIndex(), -1);
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        QCOMPARE(entries, (QStringList{"Amoxicillin (Amoxil)", "Paracetamol", "ORS", "Amoxicillin (Moxatag)"}));
        QStringList doses;
        for (QLineEdit *dose : dialog.doseBoxes())
            doses << dose->text() + ":" + dose->placeholderText();
        QCOMPARE(doses, (QStringList{"1:صبح", "0:چاشت", "0:دیگر", "1:شب"}));
        QVERIFY2(test::controlsWithoutAccessibleName(&dialog).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(&dialog).join(", ")));

        QSignalSpy accepted(&dialog, &AddMedicineDialog::lineAccepted);
        dialog.addButton()->click();
        // The event loop gets 50 ms in which a message or a line could appear, since the checks
        // below are all about nothing happening.
        QTest::qWait(50);
        QVERIFY(dialog.isVisible());
        QVERIFY(!test::findTopLevel<ui::MessageDialog>("messageDialog"));
        QCOMPARE(accepted.count(), 0);

        // Entry 3 is the fourth medicine, Amoxicillin (Moxatag). Its name alone would also fit
        // entry 0, so the second name in the line shows that the position chosen decides.
        box->setCurrentIndex(3);
        dialog.mgBox()->setText("250mg");
        dialog.doseBoxes()[2]->setText("2");
        dialog.timingBox()->setCurrentIndex(1);
        dialog.addButton()->click();
        // Compared without waiting: with no catalogue insert to run, the line is handed over
        // during the click itself.
        QCOMPARE(accepted.count(), 1);
        // The category is left empty on purpose, as this design's line does not carry one although
        // the medicine has it. The dose 1-0-2-1 is the default with the third count set to 2.
        MedicineLine expected;
        expected.name = "Amoxicillin";
        expected.name2 = "Moxatag";
        expected.mg = "250mg";
        expected.qty = "3";
        expected.dose = "1-0-2-1";
        expected.timing = "پیش از غذا";
        QCOMPARE(accepted.first().first().value<MedicineLine>(), expected);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(medicinesInFile(m_db).size(), 4);

        // Design Five's drop-down with its English texts; an empty catalogue offers nothing and
        // Add does nothing.
        traits = ui::DesignRegistry::entry(5).traits;
        QCOMPARE(traits.addDialog.choice, ui::MedicineChoiceKind::CatalogueDropDown);
        // The empty catalogue is passed in directly, while the file still holds four medicines, so
        // the drop-down offers what it is given and does not read the file.
        AddMedicineDialog empty(m_screen.get(), traits, m_db, Catalogue{});
        QSignalSpy none(&empty, &AddMedicineDialog::lineAccepted);
        auto *emptyChoice = qobject_cast<ui::CatalogueDropDownChoice *>(empty.choice());
        QCOMPARE(emptyChoice->medicineBox()->placeholderText(), QStringLiteral("Select Medicine..."));
        QCOMPARE(emptyChoice->medicineBox()->count(), 0);
        empty.addButton()->click();
        QCOMPARE(none.count(), 0);
    }

    // The catalogue file cannot take the new medicine: the failure is shown in the user's
    // language (this design has no failure texts of its own), the dialog stays open, nothing
    // is added.
    void catalogueWriteFails()
    {
        AddMedicineDialog *dialog = openDialog();
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            // The trigger makes every insert into medicines fail with a known text while reading
            // still works, so the dialog opens as usual and only the add step breaks. The inner
            // scope ends this connection before the insert is tried.
            c.exec("CREATE TRIGGER no_new BEFORE INSERT ON medicines BEGIN SELECT RAISE(ABORT, 'read only'); END");
        }
        choice(dialog)->nameBox()->insert("Cetirizine");
        dialog->addButton()->click();
        // No events are processed between the click and this check, so it sees the dialog while
        // the insert is still under way.
        QVERIFY(!dialog->addButton()->isEnabled()); // one insert at a time
        // The failure is also written to the log, with the database's own text, besides the
        // message shown to the user.
        QTRY_VERIFY(diagnostics::recentLines().join('\n').contains("Error adding medicine: read only"));
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->titleText(), i18n::tr("error"));
        QVERIFY2(message->messageText().startsWith(i18n::tr("add_medicine_failed") + QStringLiteral(": ")),
                 qPrintable(message->messageText()));
        QVERIFY(message->messageText().contains("read only"));
        message->button()->click();
        // Once the message is dismissed Add can be pressed again, so the user can retry without
        // typing the name anew.
        QTRY_VERIFY(dialog->addButton()->isEnabled());
        QVERIFY(dialog->isVisible());
        QVERIFY(lines().isEmpty());
        // The catalogue in memory must not run ahead of the file: a medicine that was not stored
        // is not offered either.
        QCOMPARE(m_screen->draft()->catalogue().medicines.size(), 4);
    }

    // Design One: a search box whose list matches the first or second name (not the category),
    // entries "[category] name_1 (name_2)", no list for an empty box; the checkbox empties the
    // box and shows the panel of a new medicine.
    void designOneSearch()
    {
        // Design One has its own screen class, so the test opens a second screen on the same
        // clinic file and uses its control instead of openDialog().
        ui::PrescriptionFormScreen one(ui::DesignRegistry::entry(1), m_db);
        one.show();
        QTRY_VERIFY(!one.session()->isLoading());
        one.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("دوا اضافه کول"));
        QCOMPARE(dialog->mgBox()->placeholderText(), QStringLiteral("ملیگرام"));
        auto *c = qobject_cast<ui::SearchWithNewCheckboxChoice *>(dialog->choice());
        QVERIFY(c);
        ui::SuggestionBox *box = c->nameBox();
        QCOMPARE(box->placeholderText(), QStringLiteral("دوا ولټوئ (Auto Suggest)..."));
        QStringList labels;
        for (int i = 0; i < box->entryCount(); ++i)
            labels << box->entryAt(i).label;
        QCOMPARE(labels, (QStringList{"[Antibiotics] Amoxicillin (Amoxil)", "[مسکن] Paracetamol", "ORS",
                                      "[مسکن] Amoxicillin (Moxatag)"}));
        // "MOX" is found inside aMOXicillin, so both namesakes match whatever their second names
        // are. "amoxil" then leaves just the first one, found by its second name.
        box->setText("MOX");
        QCOMPARE(box->matchingLabels(),
                 (QStringList{"[Antibiotics] Amoxicillin (Amoxil)", "[مسکن] Amoxicillin (Moxatag)"}));
        box->setText("amoxil");
        QCOMPARE(box->matchingLabels(), QStringList{"[Antibiotics] Amoxicillin (Amoxil)"});
        // The word stands in a label but in neither name, so the list is filtered by the names and
        // not by the text it shows.
        box->setText("antibiotics");
        QCOMPARE(box->matchingLabels(), QStringList());
        // Typed with the keyboard in the box: the list opens, at most 180 high; choosing an
        // entry puts its first name into the box and leaves the box.
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        box->clear();
        box->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->suggestionsVisible()); // nothing listed for an empty box
        QTest::keyClicks(box, "a");
        QTRY_VERIFY(box->suggestionsVisible());
        QVERIFY(box->suggestionList()->height() <= ui::SearchWithNewCheckboxChoice::kListMaxHeight);
        // In contrast to design 2, where the box keeps the focus after a choice, choosing here
        // also moves the keyboard out of the box.
        QVERIFY(box->chooseLabel("[مسکن] Paracetamol"));
        QCOMPARE(box->text(), QStringLiteral("Paracetamol"));
        QVERIFY(!box->hasFocus());
        QVERIFY(!box->suggestionsVisible());

        c->newMedicineBox()->setChecked(true);
        // Ticking clears the "Paracetamol" chosen just before, so an existing name is not taken
        // over as the new medicine's. Code that sets both has to tick first and type afterwards.
        QCOMPARE(box->text(), QString());
        QCOMPARE(box->placeholderText(), QStringLiteral("د نوې دوا اصلي نوم (Name 1)..."));
        QVERIFY(c->newMedicinePanel()->isVisible());
        QCOMPARE(c->categoryBox()->placeholderText(), QStringLiteral("دوا کتګوري..."));
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, "a");
        // Gives the list 20 ms to open, since "a" did open it further up, before checking that it
        // stays shut.
        QTest::qWait(20);
        QVERIFY(!box->suggestionsVisible()); // a new name is not searched
        // Switching back clears the box too, so the "a" typed as a new name does not stay behind
        // as a search text.
        c->newMedicineBox()->setChecked(false);
        QCOMPARE(box->text(), QString());
        QVERIFY(!c->newMedicinePanel()->isVisible());
        QVERIFY2(test::controlsWithoutAccessibleName(dialog).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(dialog).join(", ")));
        dialog->reject();
    }

    // Design One's Add step: a catalogue name in any letter case takes the catalogue's
    // medicine; another name is added to the catalogue once (not when a medicine of exactly
    // that name is already stored), with the panel's second name and category when ticked.
    // The line keeps the four counts.
    void designOneAddStep_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withPanel");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("catalogue name") << " amoxiCILLIN " << false << "Amoxicillin|Amoxil|Antibiotics"
                                        << QStringList();
        QTest::newRow("new, checkbox off")
            << " Cetirizine " << false << "Cetirizine||" << QStringList{"Cetirizine||<null>"};
        QTest::newRow("new, checkbox on")
            << "Cetirizine" << true << "Cetirizine|Zyrtec|مسکن" << QStringList{"Cetirizine|Zyrtec|2"};
        // The expected row is the one the test inserts itself, with NULL as second name. The
        // dialog would have stored an empty string, "Zinc||<null>", so the comparison shows both
        // that nothing was added and whose row is there.
        QTest::newRow("stored since the screen opened")
            << "Zinc" << false << "Zinc||" << QStringList{"Zinc|<null>|<null>"};
    }
    void designOneAddStep()
    {
        QFETCH(QString, typed);
        QFETCH(bool, withPanel);
        QFETCH(QString, line);
        QFETCH(QStringList, added);
        ui::PrescriptionFormScreen one(ui::DesignRegistry::entry(1), m_db);
        one.show();
        QTRY_VERIFY(!one.session()->isLoading());
        // Read before the Zinc row goes in, so that everything stored from here on, by the test or
        // by the dialog, counts as added.
        const QStringList before = medicinesInFile(m_db);
        if (typed == QLatin1String("Zinc")) {
            // Another computer stored it after this screen read the catalogue.
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("INSERT INTO medicines (name_1) VALUES ('Zinc')");
        }
        one.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        auto *c = qobject_cast<ui::SearchWithNewCheckboxChoice *>(dialog->choice());
        if (withPanel) {
            // The box is ticked before the name is set further down, because ticking empties the
            // name box.
            c->newMedicineBox()->setChecked(true);
            c->secondNameBox()->setText(" Zyrtec ");
            c->categoryBox()->setCurrentIndex(1);
        }
        c->nameBox()->setText(typed);
        dialog->doseBoxes()[0]->setText("2");
        dialog->doseBoxes()[2]->setText("1");
        dialog->addButton()->click();
        // A reference to the draft's own list, so the wait below sees the line when it arrives. It
        // hides the lines() helper, which belongs to m_screen.
        const QList<MedicineLine> &lines = one.draft()->lines();
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(QStringList({lines[0].name, lines[0].name2, lines[0].category}).join('|'), line);
        // Defaults 1, 0, 0 and 1 with the first count set to 2 and the third to 1 give 2, 0, 1 and
        // 1. Design One's line holds them one by one as well as joined in the dose text.
        QCOMPARE(
            QStringList({lines[0].morning, lines[0].noon, lines[0].afternoon, lines[0].night, lines[0].dose}).join(' '),
            QStringLiteral("2 0 1 1 2-0-1-1"));
        QTRY_VERIFY(!test::findTopLevel<AddMedicineDialog>(QStringLiteral("addMedicineDialog")));
        // Skips the four rows read at the start and compares whatever follows them; an empty list
        // means the catalogue is unchanged.
        QCOMPARE(medicinesInFile(m_db).mid(before.size()), added);
    }

    // Design One: while the catalogue insert runs the dialog is adding (Add disabled, a ring
    // in place of its caption); a failure shows "دوا ثبت نشوه: " with the error and keeps the
    // dialog open.
    void designOneAddFails()
    {
        ui::PrescriptionFormScreen one(ui::DesignRegistry::entry(1), m_db);
        one.show();
        QTRY_VERIFY(!one.session()->isLoading());
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec("CREATE TRIGGER no_new BEFORE INSERT ON medicines BEGIN SELECT RAISE(ABORT, 'read only'); END");
        }
        one.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        qobject_cast<ui::SearchWithNewCheckboxChoice *>(dialog->choice())->nameBox()->setText("Cetirizine");
        // Remembered before the click, because the caption is emptied during the insert and has to
        // come back afterwards.
        const QString caption = dialog->addButton()->text();
        dialog->addButton()->click();
        // These four checks directly follow the click, before the event loop can deliver the
        // result of the insert, so they see the adding state. A wait in between could let it end
        // unseen.
        QVERIFY(dialog->isAdding());
        QVERIFY(!dialog->addButton()->isEnabled());
        QVERIFY(dialog->addButton()->text().isEmpty());
        QVERIFY(dialog->addButton()->findChild<QWidget *>("addingRing"));
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->titleText(), QStringLiteral("ستونزه"));
        QVERIFY(message->messageText().startsWith(QStringLiteral("دوا ثبت نشوه: ")));
        QVERIFY(message->messageText().contains("read only"));
        // The adding state is already over while the message is still open, so the caption and the
        // button are back before the user dismisses it.
        QVERIFY(!dialog->isAdding());
        QCOMPARE(dialog->addButton()->text(), caption);
        QVERIFY(dialog->addButton()->isEnabled());
        QVERIFY(dialog->isVisible());
        QVERIFY(one.draft()->lines().isEmpty());
        message->button()->click();
        dialog->reject();
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before any widget and outlive them all. Declared first,
    // it is destroyed last, after the test object and the screen it may still own. The result of
    // qExec becomes the exit code, 0 when every test passed.
    QApplication app(argc, argv);
    TestAddMedicineDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_add_medicine_dialog.moc"
