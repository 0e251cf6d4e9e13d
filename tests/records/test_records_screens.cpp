// The prescriptions list and the special prescriptions on a real clinic file: searching,
// selection, deleting, bookmarking, opening a prescription, renewing and printing one again,
// a patient's history and the CSV exchange.
#include "app/application_frame.h"
#include "core/preferences.h"
#include "core/prescription_design.h"
#include "core/prescription_file_name.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "data/patient_store.h"
#include "data/search_index.h"
#include "data/sqlite_connection.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/designs/design_registry.h"
#include "prescription/paper/page_printer.h"
#include "prescription/pdf_facts.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "records/patients_screen.h"
#include "records/prescriptions_list_screen.h"
#include "records/special_prescriptions_screen.h"
#include "support/server_test_support.h"
#include "support/ui_test_support.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace kavoru;

// Drives the list, bookmark and patient screens through mouse clicks and search boxes, and checks
// the outcome both on the cards and in the SQLite file behind them. Each test and each data row
// starts from its own copy of a template clinic holding four seeded prescriptions. show() builds a
// screen and waits for its first load; from then on a test waits for m_loads to grow before it
// reads what a reload changed. Pages that a card opens arrive through takePage() in m_page, and
// the test that receives one must delete it. The chosen design is a preference that outlives a
// test, so tests that change it put 2 back at their end.
class TestRecordsScreens : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Path of the clinic created once in initTestCase(). seed() only copies it, so what a test
    // writes into its own file never reaches the next test.
    QString m_template;
    // The clinic file of the running test or data row. seed() replaces it before each one, so a
    // path kept from an earlier test names another file.
    QString m_db;
    // Numbers the clinic files and is never set back: QFile::copy() does not overwrite, so a
    // reused name would make seed() fail. The CSV test borrows it for its own file name too.
    int m_files = 0;
    // Loads finished since the last show(). Screens made by show() all count into this one number,
    // so a test that needs the loads of one screen among several connects a counter of its own.
    int m_loads = 0;

    // 1 Ahmad Khan / Flu   2 (no name) / Cough   3 "Mahmood " / flu fever   4 Zarmina / (none)
    void seed()
    {
        // The counter is raised before it is used, so the first file is clinic1.db and m_files
        // keeps naming the current file for the rest of the test.
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_files));
        // A failed check here returns from seed() only, but since seed() runs inside init(),
        // QtTest then skips the test function instead of running it on a missing file.
        QVERIFY(QFile::copy(m_template, m_db));
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        // Ids follow from the insert order into empty tables, and the tests name them directly;
        // the next prescription stored gets id 5. The NULL name, the NULL diagnosis and the space
        // after "Mahmood " are there for the search and title cases. The single medicine line
        // belongs to prescription 1, which lets a test see whether deleting that row takes its
        // line along.
        c.exec(QStringLiteral(
            "INSERT INTO prescriptions (patient_name, diagnosis, visit_date) VALUES "
            "('Ahmad Khan', 'Flu', '1403/01/02'), (NULL, 'Cough', NULL), "
            "('Mahmood ', 'flu fever', '1403/05/06'), ('Zarmina', NULL, '1403/07/08');"
            "INSERT INTO prescription_items (prescription_id, medicine_name) VALUES (1, 'Amoxicillin')"));
    }

    // Returns a loaded, visible screen, or nullptr when the window is not exposed or the first
    // load does not finish in time; callers check the pointer with QVERIFY, since this function
    // reports no failure itself. The caller owns the screen.
    template <typename Screen> std::unique_ptr<Screen> show()
    {
        // Set to zero before the screen exists, so that the first load of this screen makes the
        // count exactly 1, whatever earlier screens have added.
        m_loads = 0;
        auto screen = std::make_unique<Screen>(m_db);
        // Connected after the constructor has run: a loadFinished sent from inside the constructor
        // would not be counted and the wait below would time out.
        connect(screen.get(), &ui::CardListPage::loadFinished, this, [this] { ++m_loads; });
        screen->resize(1000, 700);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        // The first load is complete here, so callers can read rows straight away and expect the
        // next reload to bring the count to 2.
        if (!QTest::qWaitFor([this] { return m_loads == 1; }))
            return nullptr;
        return screen;
    }

    // Clicks a card's button, or its checkbox when the action is empty. The QVERIFYs leave this
    // helper only: the test is marked as failed, but the caller goes on with its next line. The
    // card must lie in the visible part of the list, because nothing here scrolls to it.
    static void click(ui::CardListPage *screen, qint64 id, const QString &action)
    {
        ui::CardListView *view = screen->listView();
        // Ids are turned into rows at the moment of the click, since a search, a delete or a
        // reload moves the rows while the ids stay the same.
        const int row = view->cardModel()->shownRowOf(id);
        QVERIFY(row >= 0);
        const QRect r = action.isEmpty() ? view->checkboxRect(row) : view->buttonRect(row, action);
        QVERIFY(r.isValid());
        // The card's buttons are painted by the view and are not widgets, so the click goes to the
        // viewport at the centre of the rectangle the view reports.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The rows shown once the search typed last is read.
    static QList<qint64> shown(ui::CardListPage *screen)
    {
        (void)QTest::qWaitFor([screen] { return !screen->isSearching(); });
        // The result of the wait is dropped: if the search does not end in time, the ids are
        // returned as they stand and the caller's comparison fails. The order is that of the
        // cards, highest id first.
        return screen->shownIds();
    }

    // Reads the text of a card by id, the subtitle unless another role is given. An id that is not
    // shown has no valid index and gives an empty string, so a check for empty text alone does not
    // prove that the card is there.
    static QString subtitle(ui::CardListPage *screen, qint64 id, int role = ui::CardListModel::SubtitleRole)
    {
        ui::CardListView *view = screen->listView();
        return view->model()->index(view->cardModel()->shownRowOf(id), 0).data(role).toString();
    }

    // Waits for the dialog named "messageDialog" and returns it still open, or nullptr after the
    // timeout. The caller has to press its button and, before expecting a second message, wait
    // until this one is gone, or the next call could return the old dialog. Questions such as
    // "reprintDialog" and "conflictDialog" have other names and are not found here.
    static ui::MessageDialog *takeMessage()
    {
        ui::MessageDialog *message = nullptr;
        // The assignment inside the condition is meant: each poll looks again and keeps the last
        // result, so the pointer is set when the wait succeeds.
        if (!QTest::qWaitFor(
                [&] { return (message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))); }))
            return nullptr;
        return message;
    }

    // Counts on a connection of its own, so the number is what is stored in the file and not what
    // a screen holds. The table name is joined into the SQL as it is and must be a plain table
    // name.
    static qint64 count(const QString &db, const QString &table)
    {
        return db::Connection::open(db, db::Connection::Mode::OpenExisting)
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

    // Every row of the two prescription tables, as text, in stored order.
    static QStringList dump(const QString &db)
    {
        // Taken before and after an action, two dumps show whether any column of either table
        // changed. SELECT * takes in columns added later without a change here.
        db::Connection c = db::Connection::open(db, db::Connection::Mode::OpenExisting);
        QStringList rows;
        // Prescriptions come first, then lines, each in a fixed order; without the ORDER BY two
        // dumps of the same data could differ in order and the comparison would fail for no
        // reason.
        for (const char *sql :
             {"SELECT * FROM prescriptions ORDER BY id", "SELECT * FROM prescription_items ORDER BY rowid"}) {
            db::Statement s = c.prepare(QString::fromLatin1(sql));
            while (s.step()) {
                // NULL is written as a mark of its own, so that a value turning from NULL into
                // empty text still counts as a change.
                QStringList row;
                for (int i = 0; i < s.columnCount(); ++i)
                    row << (s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
                rows << row.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // Prescription 1 with every field, its readings and three lines (Ahmad Khan).
    void fillFirstPrescription(int lines = 3)
    {
        // Replaces the seeded line by the given number of lines, all on prescription 1. Three fit
        // the renewal tests, which compare them one by one; the reprint test asks for twenty to
        // get more than one sheet.
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        c.exec(QStringLiteral(
            "UPDATE prescriptions SET age = '34 M', weight = '71', bp = '120/80', temperature = '38.2', "
            "br = '18', rr = '20', spo2 = '97', complaint = 'Cough', parhez = 'No cold water' WHERE id = 1;"
            "DELETE FROM prescription_items"));
        db::Statement item = c.prepare(
            QStringLiteral("INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, "
                           "noon, afternoon, night, frequency, timing, usage_instruction) "
                           "VALUES (1, ?, '250mg', ?, '1', '0', '1', '1', '1-0-1-1', 'After meal', 'له اوبو سره')"));
        // Every fourth line has a long name: of twenty lines these are 0, 4, 8, 12 and 16. The
        // quantity is the index plus 5, so three lines have 5, 6 and 7, and a swapped or lost line
        // shows in the quantities as well as in the names.
        for (int i = 0; i < lines; ++i) {
            // SQLite refuses to bind values to a statement that has been stepped and not reset, so
            // the reset has to come before the binds of each round.
            item.reset();
            item.bind(1, i % 4 == 0 ? QStringLiteral("Amoxicillin and clavulanic acid extended release %1").arg(i)
                                    : QStringLiteral("Medicine %1").arg(i))
                .bind(2, QString::number(i + 5))
                .run();
        }
    }

    // The page a card's action opens (pageOpened).
    QWidget *openPage(ui::CardListPage *screen, qint64 id, const QString &action)
    {
        // Cleared first, so that a page left from an earlier click cannot end the wait. The result
        // is nullptr when no page comes within two seconds; otherwise it belongs to the caller,
        // and the tests put it straight into a unique_ptr.
        m_page = nullptr;
        // A connection by name is checked at run time only: if the signal or the slot is renamed
        // or its argument changes, the code still compiles, Qt prints a warning and no page
        // arrives.
        auto connection = connect(screen, SIGNAL(pageOpened(QWidget *)), this, SLOT(takePage(QWidget *)));
        click(screen, id, action);
        (void)QTest::qWaitFor([this] { return !m_page.isNull(); }, 2000);
        // The connection lasts for one click, so a page opened later by the same screen does not
        // replace m_page behind the test's back.
        disconnect(connection);
        return m_page.data();
    }

    // Saves a design page as the doctor does (Design One asks first: with its picture).
    static QString save(ui::PrescriptionDesignScreen *page)
    {
        // The spy is set up before the click, so a save that finishes quickly is not missed. The
        // function returns the path of the written PDF, or an empty string when the save is
        // refused or takes longer than 20 seconds.
        QSignalSpy succeeded(page->session(), &ui::PrescriptionSession::saveSucceeded);
        page->saveButton()->click();
        // Looked up once without waiting, so the options dialog has to be open by the time click()
        // returns. For designs that do not ask, nothing is found and the save is already under
        // way.
        if (QDialog *options = test::findTopLevel<QDialog>(QStringLiteral("exportOptionsDialog")))
            options->findChild<QPushButton *>(QStringLiteral("exportWithBackground"))->click();
        // Both are needed: the signal carries the path, and the message has to be on screen before
        // it can be closed on the next step.
        if (!QTest::qWaitFor([&] { return succeeded.count() == 1 && test::currentMessage(); }, 20000))
            return {};
        // Closing the message matters for what follows: left open, it could be taken for the
        // answer to a later action.
        test::currentMessage()->button()->click();
        return succeeded.first().first().toString();
    }

    // The PDF of a reprint is the paper of the save: the same bytes.
    static void samePaper(const QString &saved, const QString &reprinted)
    {
        // A failure here returns from this helper only. A caller with more steps after it has to
        // ask QTest::currentTestFailed() if it wants to stop.
        QFile a(saved), b(reprinted);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray x = a.readAll(), y = b.readAll();
        // Finds the first byte that differs, for the failure text only. The loop stops at the end
        // of the shorter file, so when one file is the beginning of the other, the position is the
        // shorter length and the quoted part of that file is empty.
        qsizetype first = 0;
        while (first < qMin(x.size(), y.size()) && x[first] == y[first])
            ++first;
        QVERIFY2(x == y,
                 qPrintable(QStringLiteral("%1 and %2 bytes, the first difference at %3: \"%4\" / \"%5\"")
                                .arg(x.size())
                                .arg(y.size())
                                .arg(first)
                                .arg(QString::fromLatin1(x.mid(first, 40)), QString::fromLatin1(y.mid(first, 40)))));
    }

    // Presses "Print again" on the card and one of the question's answers; the message after.
    static ui::MessageDialog *reprint(ui::CardListPage *screen, qint64 id, const QString &answer)
    {
        // The answer is the object name of a button in the question, for example
        // "reprintPdfButton". nullptr can mean that the question did not open, that it has no such
        // button, that the button's accessible name differs from its text, or that no message
        // followed.
        click(screen, id, QString(ui::PrescriptionsListScreen::kReprintAction));
        QPushButton *button = nullptr;
        (void)QTest::qWaitFor([&] {
            // The button is looked for again on each poll and only in a visible dialog, so a
            // question that has been closed but not yet destroyed does not give its button.
            auto *dialog = test::findTopLevel<ui::MessageDialog>(QStringLiteral("reprintDialog"));
            button = dialog && dialog->isVisible() ? dialog->findChild<QPushButton *>(answer) : nullptr;
            return button != nullptr;
        });
        if (!button)
            return nullptr;
        // Checked here so that each reprint in the tests also checks the name a screen reader is
        // given for the answer it presses.
        if (button->accessibleName() != button->text())
            return nullptr; // every answer is named as it reads
        button->click();
        return takeMessage();
    }

private slots:
    // Runs once. Making a complete clinic here and copying its file for each test spares every
    // data row the creation of its own clinic.
    void initTestCase()
    {
        test::initUiTests();
        m_template = test::createClinic(m_env.path(QStringLiteral("template.db")), QStringLiteral("doctor"),
                                        QStringLiteral("pw"));
    }
    // QtTest calls init() before each test function and before each row of its data, so rows of
    // one test do not see each other's changes.
    void init() { seed(); }
    // Runs after a failed test as well, which may have stopped with dialogs open or with file
    // answers still queued; both would otherwise be met by the next test.
    void cleanup()
    {
        ui::filedialogs::clearTestState();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        // deleteLater() waits for an event loop. Sending the deferred deletes now makes the
        // leftover dialogs disappear before the next test searches the top-level widgets by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The expected ids are listed highest first, as the cards stand. The rows cover the rules of
    // the two boxes: case is ignored, the text may stand anywhere in the value, spaces count, and
    // both boxes must match.
    void search_data()
    {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("none") << ""
                              << "" << QList<qint64>{4, 3, 2, 1};
        // "ahm" stands at the start of "Ahmad Khan" (1) and inside "Mahmood " (3), so both are
        // found.
        QTest::newRow("case, middle of the name") << "AHM"
                                                  << "" << QList<qint64>{3, 1};
        // Together with the next row this shows that the typed space is not trimmed: "mahmood "
        // finds the name stored with a space at its end, while "khan " does not find "Ahmad Khan",
        // which ends without one.
        QTest::newRow("trailing space is kept") << "mahmood "
                                                << "" << QList<qint64>{3};
        QTest::newRow("trailing space finds no one without it") << "khan "
                                                                << "" << QList<qint64>{};
        // Prescription 2 is the only one with a cough, but it has no name. A missing name matches
        // no typed text, not even a single letter, so nothing is left.
        QTest::newRow("absent name fails any patient text") << "a"
                                                            << "cough" << QList<qint64>{};
        // The counterpart for the other column: Zarmina has no diagnosis, and since the diagnosis
        // box is empty this does not exclude her.
        QTest::newRow("absent diagnosis passes an empty box") << "zar"
                                                              << "" << QList<qint64>{4};
        // "FLU" alone would find 1 and 3; "ahmad" is not part of "Mahmood ", so only 1 passes both
        // boxes.
        QTest::newRow("both boxes") << "ahmad"
                                    << "FLU" << QList<qint64>{1};
    }
    void search()
    {
        QFETCH(QString, patient);
        QFETCH(QString, diagnosis);
        // This variable hides the member function shown() for the rest of the test, which is why
        // the calls below are written with this->.
        QFETCH(QList<qint64>, shown);
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        // A missing name is replaced by a translated text on the card, and a missing diagnosis by
        // "-". The CSV test shows the difference to an empty name, which stays empty.
        QCOMPARE(subtitle(screen.get(), 2, ui::CardListModel::TitleRole), i18n::tr("nameless_patient"));
        QCOMPARE(subtitle(screen.get(), 4),
                 i18n::tr("diagnosis_label_prefix") + ": - | " + i18n::tr("date_label") + ": 1403/07/08");
        // Each setText() can start a search. Both boxes are set before the wait, so only the
        // result for the final pair of texts is compared.
        screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(patient);
        screen->findChild<QLineEdit *>(QStringLiteral("diagnosisSearchBox"))->setText(diagnosis);
        QCOMPARE(this->shown(screen.get()), shown);
        auto *selectAll = screen->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox"));
        // With no rows there is nothing to select and the box goes away. isVisibleTo() asks about
        // the box relative to its screen and does not depend on whether the window itself is
        // shown.
        QCOMPARE(selectAll->isVisibleTo(screen.get()), !shown.isEmpty());
        screen->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
        QCOMPARE(this->shown(screen.get()).size(), 4);
    }

    // Follows one selection through several searches: the ticked ids belong to the screen and not
    // to the rows in view, so a row can be selected, counted and deleted while a search hides it.
    void hiddenSelectionIsDeletedToo()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        {
            // Points at prescription 1, which is deleted further down, so that the end of the test
            // can look at a bookmark whose prescription is gone.
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            c.exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) "
                                  "VALUES ('Flu plan', 1)"));
        }
        click(screen.get(), 1, {});
        auto *patient = screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"));
        patient->setText(QStringLiteral("zar"));
        QCOMPARE(shown(screen.get()), QList<qint64>{4});
        auto *selectAll = screen->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox"));
        QVERIFY(selectAll->isChecked()); // one selected, one shown: the counts are compared
        selectAll->click();              // unticking empties the selection, the hidden row included
        QVERIFY(screen->selectedIds().isEmpty());
        selectAll->click(); // ticking selects the shown rows only: the search's whole result
        QTRY_COMPARE(screen->selectionCount(), qint64(1));
        QVERIFY(screen->listView()->cardModel()->isRowSelected(0));
        QVERIFY(selectAll->isChecked());

        // Rows hidden by the search stay selected and are deleted with the others.
        patient->clear();
        QCOMPARE(shown(screen.get()).size(), 4);
        // The selection now holds 4, from "select all" under the search for "zar", and 1, ticked
        // just now. That is the 2 in the button's text below, though the next search shows no row
        // at all.
        click(screen.get(), 1, {});
        patient->setText(QStringLiteral("nobody"));
        QVERIFY(shown(screen.get()).isEmpty());
        QVERIFY(!selectAll->isVisibleTo(screen.get()));
        auto *deleteSelected = screen->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));
        // The delete button depends on the selection and not on the rows in view, so it stays
        // while the "select all" box is hidden.
        QVERIFY(deleteSelected->isVisibleTo(screen.get()));
        QVERIFY(deleteSelected->text().endsWith(QStringLiteral(" (2)")));
        deleteSelected->click();
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->titleText(), i18n::tr("bulk_delete_presc_title"));
        confirm->yesButton()->click();
        // Load 1 was the opening of the screen, load 2 follows the delete. Waiting for it makes
        // sure the delete is done before the tables are counted.
        QTRY_COMPARE(m_loads, 2);
        QVERIFY(screen->selectedIds().isEmpty());
        QCOMPARE(count(m_db, QStringLiteral("prescriptions")), qint64(2));
        QCOMPARE(count(m_db, QStringLiteral("prescription_items")), qint64(1)); // lines stay

        // A card's delete asks for that row alone; cancelling leaves it selected.
        patient->clear();
        QCOMPARE(shown(screen.get()).size(), 2);
        click(screen.get(), 3, {});
        // Pressing a card's own delete button replaces the selection: 3 was ticked before, and
        // after the cancelled question only 2 is selected. A later "delete selected" would
        // therefore take 2 and not 3.
        click(screen.get(), 2, QString(ui::CardListPage::kDeleteAction));
        confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        confirm->noButton()->click();
        QCOMPARE(screen->selectedIds(), QList<qint64>{2});
        QCOMPARE(count(m_db, QStringLiteral("prescriptions")), qint64(2));

        // The bookmark of the deleted prescription is marked as lost.
        auto special = show<ui::SpecialPrescriptionsScreen>();
        QVERIFY(special);
        QCOMPARE(special->shownIds(), QList<qint64>{1});
        // With the prescription gone, the card has no patient or date of its own to show: the
        // patient's place holds a notice and the date a "-".
        QCOMPARE(subtitle(special.get(), 1), i18n::tr("patient_name_label") + ": " + i18n::tr("original_deleted")
                                                 + " | " + i18n::tr("date_label") + ": -");
        // It matches a title search, and a patient search only while that box is empty.
        special->findChild<QLineEdit *>(QStringLiteral("titleSearchBox"))->setText(QStringLiteral("FLU"));
        QCOMPARE(shown(special.get()), QList<qint64>{1});
        special->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(QStringLiteral("a"));
        QVERIFY(shown(special.get()).isEmpty());
    }

    // "Select all" under a search takes the whole result, counted by the clinic; the rows
    // ticked before stay; a row unticked after is kept; a prescription saved meanwhile by
    // another computer is not part of it. The question says how many go.
    void selectAllUnderASearchDeletesItsResult()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        // Ticked before the search and not matched by it: Zarmina stands for the rows that were
        // selected earlier and must survive "select all".
        click(screen.get(), 4, {});
        screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(QStringLiteral("ahm"));
        QCOMPARE(shown(screen.get()), (QList<qint64>{3, 1}));
        auto *selectAll = screen->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox"));
        // The box becomes usable only some time after the rows are shown, once the size of the
        // result is known; clicking it earlier would do nothing.
        QTRY_VERIFY(selectAll->isEnabled());
        QCOMPARE(selectAll->text(), i18n::tr("select_all_prescriptions") + QStringLiteral(" (2)"));
        selectAll->click();
        // Zarmina (4) from before plus the two results 3 and 1. The wait is needed because the ids
        // of the result are fetched after the click.
        QTRY_COMPARE(screen->selectionCount(), qint64(3));
        QVERIFY(!selectAll->isChecked()); // three selected, two shown: the counts are compared
        // This row gets id 5 and matches "ahm" as well. It is stored after "select all" was
        // pressed, so it must be neither selected nor deleted; it is the first id in the final
        // comparison.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('Ahmad New')"));
        click(screen.get(), 3, {});
        QCOMPARE(screen->selectionCount(), qint64(2));
        // Row 0 is prescription 3, just unticked, and row 1 is prescription 1, still ticked. With
        // the hidden 4 this makes the two that are deleted.
        QVERIFY(!screen->listView()->cardModel()->isRowSelected(0));
        QVERIFY(screen->listView()->cardModel()->isRowSelected(1));
        auto *deleteSelected = screen->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));
        QVERIFY(deleteSelected->text().endsWith(QStringLiteral(" (2)")));
        deleteSelected->click();
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 i18n::tr("bulk_delete_presc_msg") + QStringLiteral(" (2)"));
        confirm->yesButton()->click();
        QTRY_COMPARE(m_loads, 2);
        QCOMPARE(screen->selectionCount(), qint64(0));
        screen->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
        // 4 and 1 are gone. What remains is the row stored meanwhile (5), the unticked one (3) and
        // the one that never matched (2).
        QCOMPARE(shown(screen.get()), (QList<qint64>{5, 3, 2}));
    }

    // A long list reads the window the view shows: the rows below the first window are
    // placeholders until it is scrolled to them; the count comes from the clinic; rows another
    // computer saves meanwhile move nothing that is shown.
    void longListReadsTheWindowItShows()
    {
        // Adds 250 rows, 5 to 254. Because four rows are seeded, the number in each name equals
        // the row's id, and with the newest first, row r shows id 254 - r as long as the list
        // keeps its first state.
        test::runSql(m_db,
                     QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 254) "
                                    "INSERT INTO prescriptions (patient_name, diagnosis) "
                                    "SELECT 'Patient ' || i, 'Check-up' FROM n"));
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        QTRY_VERIFY(screen->isCounted());
        QCOMPARE(screen->resultSize(), 254);
        // Only the first window of 100 rows has been read, although the count already covers all
        // 254.
        QCOMPARE(screen->shownIds().size(), 100);
        ui::CardListView *view = screen->listView();
        QAbstractItemModel *model = view->model();
        // Row 200 is still a placeholder. Asking for its selection has to work without its id
        // being read, and the answer is no.
        QVERIFY(!view->cardModel()->isRowSelected(200));
        // Would get id 255 and stand at the top of a fresh list, pushing each row down by one. The
        // checks below prove that the rows read later still fit the list as it was opened.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('Saved elsewhere')"));
        view->scrollToBottom();
        // Reading starts when the view shows the rows, so the test polls until the placeholder is
        // filled. Row 253 is the last one and holds id 254 - 253 = 1.
        QTRY_VERIFY(model->index(253, 0).data(ui::CardListModel::LoadedRole).toBool());
        QCOMPARE(model->index(253, 0).data(ui::CardListModel::IdRole).toLongLong(), qint64(1));
        view->scrollTo(model->index(150, 0));
        QTRY_VERIFY(model->index(150, 0).data(ui::CardListModel::LoadedRole).toBool());
        // 254 - 150 = 104. Had the row stored meanwhile moved the list, this would be 105.
        QCOMPARE(model->index(150, 0).data(ui::CardListModel::IdRole).toLongLong(), qint64(104));
        QCOMPARE(model->index(150, 0).data(ui::CardListModel::TitleRole).toString(), QStringLiteral("Patient 104"));
        // The size stays that of the opened list, although the table has 255 rows by now, and the
        // top card is still 254.
        QCOMPARE(screen->resultSize(), 254);
        QCOMPARE(model->index(0, 0).data(ui::CardListModel::IdRole).toLongLong(), qint64(254));
    }

    // A clinic of an earlier version gets its search index when the list first opens: the list
    // shows its rows at once and searches meanwhile; the index is complete afterwards.
    void olderClinicGetsItsIndexWhenTheListOpens()
    {
        // Without these tables the file looks like a clinic from before the search index. Opening
        // it below puts the database in order, but does not fill the index: the status is still
        // not ready afterwards, so that work is left to the list.
        test::runSql(m_db, QStringLiteral("DROP TABLE prescriptions_search; DROP TABLE medicines_search; "
                                          "DROP TABLE search_index_state"));
        DatabaseHelper::openClinicDatabase(m_db).close();
        QVERIFY(!search::status(m_db).ready);
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        // The rows are there as soon as the first load ends; showing the list does not wait for
        // the index.
        QCOMPARE(screen->shownIds(), (QList<qint64>{4, 3, 2, 1}));
        screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(QStringLiteral("ahmad"));
        // This search may run before the index is complete and must give the right answer either
        // way.
        QCOMPARE(shown(screen.get()), QList<qint64>{1});
        QTRY_VERIFY(search::status(m_db).ready);
        // The notice on the screen has to go away once the index is ready. The search after it
        // runs on the finished index and keeps the same rule as before: the space at the end of
        // the name counts.
        QTRY_VERIFY(screen->noticeText().isEmpty());
        screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(QStringLiteral("mahmood "));
        QCOMPARE(shown(screen.get()), QList<qint64>{3});
    }

    void addToSpecial()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        // Two rounds with the same title and the same prescription: a second bookmark is allowed,
        // and the count at the end is 2.
        for (int round = 0; round < 2; ++round) {
            click(screen.get(), 3, QString(ui::PrescriptionsListScreen::kSpecialAction));
            ui::CardEditDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"))));
            auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"));
            QCOMPARE(box->text(), QStringLiteral("flu fever")); // the diagnosis is proposed
            // The title box takes the focus after the dialog opens, hence the wait: the user can
            // type over the proposed title without a click.
            QTRY_VERIFY(box->hasFocus());
            box->setText(QStringLiteral("   "));
            dialog->saveButton()->click();
            // There is no signal for "nothing happened", so the test gives a wrongly accepted save
            // 50 ms to close the dialog before it looks.
            QTest::qWait(50);
            QVERIFY(dialog->isVisible()); // only spaces: nothing happens
            // The spaces around the title are removed before it is stored: the query at the end
            // looks for exactly 'Winter flu'.
            box->setText(QStringLiteral("  Winter flu "));
            dialog->saveButton()->click();
            ui::MessageDialog *message = takeMessage();
            QVERIFY(message);
            QCOMPARE(message->titleText(), i18n::tr("success_title"));
            QCOMPARE(message->messageText(), i18n::tr("added_to_special_success"));
            message->button()->click();
            // Without this wait the second round could pick up the message of the first one and
            // finish before its own save is done.
            QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        }
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM special_prescriptions "
                                         "WHERE title = 'Winter flu' AND original_prescription_id = 3")),
                 qint64(2));
    }

    void renameAndRemoveSpecial()
    {
        {
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            // Bookmark 1 has no title and bookmark 2 is called 'B'; both point at prescription 1,
            // which shows that removing one of them leaves the other alone.
            c.exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) "
                                  "VALUES (NULL, 1), ('B', 1)"));
        }
        auto screen = show<ui::SpecialPrescriptionsScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->shownIds(), (QList<qint64>{2, 1}));
        QCOMPARE(subtitle(screen.get(), 1, ui::CardListModel::TitleRole), i18n::tr("nameless_prescription"));

        click(screen.get(), 1, QString(ui::CardListPage::kEditAction));
        auto *dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        QVERIFY(dialog);
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"));
        QCOMPARE(box->text(), i18n::tr("nameless_prescription"));
        box->setText(QStringLiteral(" A title "));
        dialog->saveButton()->click();
        // The screen reloads after a rename and again after a removal, so the loads run 1
        // (opened), 2 (renamed) and 3 (removed).
        QTRY_COMPARE(m_loads, 2);
        QCOMPARE(screen->shownIds(), (QList<qint64>{2, 1})); // the place follows the id
        QCOMPARE(subtitle(screen.get(), 1, ui::CardListModel::TitleRole), QStringLiteral("A title"));

        click(screen.get(), 2, QString(ui::SpecialPrescriptionsScreen::kRemoveAction));
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->titleText(), i18n::tr("remove_special_title"));
        confirm->yesButton()->click();
        QTRY_COMPARE(m_loads, 3);
        QCOMPARE(screen->shownIds(), QList<qint64>{1});
        // Removing a bookmark deletes only the bookmark: all four prescriptions are still stored.
        QCOMPARE(count(m_db, QStringLiteral("prescriptions")), qint64(4));

        // A failed rename shows the error bar.
        db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON special_prescriptions "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The trigger set up just before aborts each update of this table with the text 'refused'.
        // The rename therefore fails inside the database, and its message can be recognised in the
        // error bar.
        click(screen.get(), 1, QString(ui::CardListPage::kEditAction));
        dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->setText(QStringLiteral("New"));
        dialog->saveButton()->click();
        QTRY_VERIFY(screen->errorText().contains(QStringLiteral("refused")));
        // Its red box comes from its style class.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("errorBar"))->property("kvClass").toString(),
                 QStringLiteral("errorBar"));
        // The rename dialog closes even though the rename failed; the error is told on the screen
        // and not in the dialog.
        QVERIFY(!test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog")));
    }

    // A bookmark renamed (or removed) on another computer while its rename is open here.
    void renameOverAnotherComputersChange_data()
    {
        // Each row names the button pressed in the conflict dialog by its object name, the titles
        // that must be stored in the end, and the text the rename box then shows.
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("titlesAfter"); // every title, by id
        QTest::addColumn<QString>("dialogShows");     // the rename box afterwards, empty when closed
        // The conflict dialog's own button goes back to the typing: nothing is stored and the box
        // still holds "mine".
        QTest::newRow("keep editing") << false << "messageButton" << QStringList{"theirs"} << "mine";
        QTest::newRow("open theirs") << false << "conflictOpenTheirs" << QStringList{"theirs"} << "theirs";
        // The stored bookmark keeps "theirs" and a second one is added with "mine", so the titles
        // by id are "theirs", "mine". In the removed case below there is no first one left, and
        // only "mine" results.
        QTest::newRow("save mine as new") << false << "conflictSaveAsNew" << QStringList{"theirs", "mine"} << "";
        QTest::newRow("replace theirs") << false << "conflictReplace" << QStringList{"mine"} << "";
        QTest::newRow("removed, save mine as new") << true << "conflictSaveAsNew" << QStringList{"mine"} << "";
    }
    void renameOverAnotherComputersChange()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, choice);
        QFETCH(QStringList, titlesAfter);
        QFETCH(QString, dialogShows);
        // Each call opens a connection of its own, as another computer would, so the screen is not
        // told of the change.
        const auto exec = [this](const QString &sql) {
            db::Connection::open(m_db, db::Connection::Mode::OpenExisting).exec(sql);
        };
        exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) VALUES ('first', 1)"));
        auto screen = show<ui::SpecialPrescriptionsScreen>();
        QVERIFY(screen);
        click(screen.get(), 1, QString(ui::CardListPage::kEditAction));
        auto *dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->setText(QStringLiteral("mine"));
        // The order matters: the dialog has read 'first' before this statement runs, so its save
        // meets a bookmark that is no longer what it opened.
        exec(deleted ? QStringLiteral("DELETE FROM special_prescriptions")
                     : QStringLiteral("UPDATE special_prescriptions SET title = 'theirs'"));
        dialog->saveButton()->click();
        ui::MessageDialog *conflict = nullptr;
        // The save must end in the question and not in a stored title. The rename dialog stays
        // open behind it, with the typed text kept.
        QTRY_VERIFY((conflict = test::findTopLevel<ui::MessageDialog>(QStringLiteral("conflictDialog"))));
        QVERIFY(dialog->isVisible());
        QCOMPARE(conflict->titleText(), i18n::tr(deleted ? "conflict_deleted_title" : "conflict_changed_title"));
        // Changed by a program that does not stamp: when is not known.
        if (!deleted)
            QVERIFY(conflict->messageText().startsWith(i18n::tr("conflict_changed_unknown_time")));
        // The list of controls lacking an accessible name must be empty; comparing the lists
        // prints the offending controls when it is not.
        QCOMPARE(test::controlsWithoutAccessibleName(conflict), QStringList());
        conflict->findChild<QPushButton *>(choice)->click();
        // Replacing is the one choice that overwrites the other computer's title, and it asks once
        // more before it does. The other choices go ahead without a second question.
        if (choice == QLatin1String("conflictReplace")) {
            ui::ConfirmDialog *ask = nullptr;
            QTRY_VERIFY((ask = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))));
            ask->yesButton()->click();
        }
        // Reads from the file on each call, so that QTRY_COMPARE below can repeat it until the
        // save has arrived.
        const auto titles = [this] {
            QStringList all;
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            db::Statement q = c.prepare(QStringLiteral("SELECT title FROM special_prescriptions ORDER BY id"));
            while (q.step())
                all << q.text(0);
            return all;
        };
        if (dialogShows.isEmpty()) {
            QTRY_VERIFY(!test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog")));
        } else {
            // Gives the screen time to close the dialog or open another one. The dialog is then
            // looked up again, since after "open theirs" it need not be the one the old pointer
            // refers to.
            QTest::qWait(100);
            QTRY_VERIFY((dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"))));
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->text(), dialogShows);
            dialog->reject();
        }
        QTRY_COMPARE(titles(), titlesAfter);
        // A conflict is settled through its dialog and must not be reported as a failed save in
        // the error bar as well.
        QVERIFY(screen->errorText().isEmpty());
    }

    void openingShowsTheChosenDesignAndClosingReloads_data()
    {
        // A preference of -1 means that the test sets none. The second column is the design that
        // must open: numbers outside the registry's table lead to design 2.
        QTest::addColumn<int>("preference");
        QTest::addColumn<int>("design");
        QTest::newRow("absent") << -1 << 2;
        QTest::newRow("zero") << 0 << 2;
        // One past the highest design in the registry, worked out at run time so that the row
        // stays outside the table when a design is added.
        QTest::newRow("past the table") << ui::DesignRegistry::designs().last() + 1 << 2;
        // A design in the table opens as itself.
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("five") << 5 << 5;
    }
    void openingShowsTheChosenDesignAndClosingReloads()
    {
        QFETCH(int, preference);
        QFETCH(int, design);
        if (preference >= 0)
            prefs::setSelectedDesign(preference);
        {
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            c.exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) "
                                  "VALUES ('Flu plan', 1)"));
        }
        auto list = show<ui::PrescriptionsListScreen>();
        QVERIFY(list);
        auto special = show<ui::SpecialPrescriptionsScreen>();
        QVERIFY(special);
        // Both ways to open a prescription go through the same checks. Id 1 serves for both
        // screens: in the list it is the prescription, among the bookmarks it is the first
        // bookmark, which points at that prescription.
        const QList<std::pair<ui::CardListPage *, QString>> openers{
            {list.get(), QString(ui::CardListPage::kEditAction)},
            {special.get(), QString(ui::SpecialPrescriptionsScreen::kOpenAction)}};
        for (const auto &[screen, action] : openers) {
            QPointer<ui::PrescriptionDesignScreen> page;
            auto connection = connect(screen, SIGNAL(pageOpened(QWidget *)), this, SLOT(takePage(QWidget *)));
            QVERIFY(connection);
            // Has to be empty before the click. In the second round it would otherwise depend on
            // the page of the first one being gone for the wait to mean anything.
            m_page = nullptr;
            click(screen, 1, action);
            QTRY_VERIFY(m_page);
            page = qobject_cast<ui::PrescriptionDesignScreen *>(m_page.data());
            QVERIFY(page);
            QCOMPARE(page->design(), design);
            // The page works on prescription 1 itself, also when it was opened through a bookmark,
            // so its save goes to the stored row.
            QVERIFY(page->session()->prescriptionId() == std::optional<qint64>(1));
            disconnect(connection);

            // An edit made on the page shows after it closes.
            db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
                .exec(QStringLiteral("UPDATE prescriptions SET patient_name = 'Edited', "
                                     "visit_date = '1404/01/01' WHERE id = 1"));
            // A counter for this one screen: m_loads is raised by the list and the bookmark screen
            // alike and could not tell which of them has reloaded.
            int loads = 0;
            auto counter = connect(screen, &ui::CardListPage::loadFinished, this, [&loads] { ++loads; });
            // The signal is sent by hand in place of a click on the page's way out. It has to make
            // the screen that opened the page load again, exactly once.
            emit page->closed();
            QTRY_COMPARE(loads, 1);
            disconnect(counter);
            // The date was changed in the file behind the screen's back, so it can appear on the
            // card only through that reload.
            QVERIFY(subtitle(screen, 1).contains(QStringLiteral("1404/01/01")));
            // The page belongs to the test once pageOpened has handed it over, and no unique_ptr
            // holds it here.
            delete page.data();
        }
        prefs::setSelectedDesign(2);
    }

    // Renew: a new prescription in the chosen design with the patient and the lines of the old
    // one, today's date and nothing else; saving stores a new row and its PDF, the old rows stay.
    void renewCopiesPatientAndLinesIntoANewRow_data()
    {
        // Two screens offer "renew" and both are tried. Design one is among the rows because its
        // save asks a question first, which save() answers.
        QTest::addColumn<int>("design");
        QTest::addColumn<bool>("fromBookmark");
        QTest::newRow("design two, list") << 2 << false;
        QTest::newRow("design five, bookmark") << 5 << true;
        QTest::newRow("design one, list") << 1 << false;
    }
    void renewCopiesPatientAndLinesIntoANewRow()
    {
        QFETCH(int, design);
        QFETCH(bool, fromBookmark);
        prefs::setSelectedDesign(design);
        fillFirstPrescription();
        db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) "
                                 "VALUES ('Flu plan', 1)"));
        // Four prescriptions and three lines, so seven rows. They are compared as text after the
        // save to show that none of them was touched.
        const QStringList before = dump(m_db);
        std::unique_ptr<ui::CardListPage> screen;
        if (fromBookmark)
            screen = show<ui::SpecialPrescriptionsScreen>();
        else
            screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        std::unique_ptr<QWidget> owner(openPage(screen.get(), 1, QStringLiteral("renew")));
        auto *page = qobject_cast<ui::PrescriptionDesignScreen *>(owner.get());
        QVERIFY(page);
        QCOMPARE(page->design(), design);
        // A renewal is a new prescription that remembers where it came from: it is not editing, so
        // its save adds a row, and renewedFrom() still names prescription 1.
        QVERIFY(!page->session()->isEditing());
        QVERIFY(page->session()->renewedFrom() == std::optional<qint64>(1));
        QVERIFY(page->pageHeader()->backButton());
        // The copied fields and lines arrive with the page's load, after the page itself is there;
        // reading the draft earlier would find it empty.
        QVERIFY(test::waitLoaded(*page));

        const ui::PrescriptionDraft *flow = page->draft();
        QCOMPARE(flow->field(Field::PatientName), QStringLiteral("Ahmad Khan"));
        QCOMPARE(flow->field(Field::Age), QStringLiteral("34 M"));
        QCOMPARE(flow->field(Field::Weight), QStringLiteral("71"));
        // The date is written in the style of the design in use, so the expected text is made with
        // the same style as the page's.
        const QString today = todayVisitDate(ui::DesignRegistry::entry(design).traits.dateStyle);
        QCOMPARE(flow->field(Field::VisitDate), today);
        // Prescription 1 has a value in each of these fields, filled in above or seeded, so an
        // empty field here proves that it was left out of the copy.
        for (Field field : {Field::Bp, Field::Temperature, Field::Br, Field::Rr, Field::Spo2, Field::Diagnosis,
                            Field::Complaint, Field::Parhez})
            QVERIFY2(flow->field(field).isEmpty(), qPrintable(fieldName(field)));
        // Name and quantity are joined to one text per line, which checks the order as well: 0/5,
        // 1/6, 2/7. The same list is compared with the stored lines further down.
        QStringList lines;
        for (const MedicineLine &line : flow->lines())
            lines << line.name + QLatin1Char('/') + line.qty;
        QCOMPARE(lines, (QStringList{QStringLiteral("Amoxicillin and clavulanic acid extended release 0/5"),
                                     QStringLiteral("Medicine 1/6"), QStringLiteral("Medicine 2/7")}));

        const QString pdf = save(page);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(QFileInfo::exists(pdf));
        const QStringList after = dump(m_db);
        for (const QString &row : before)
            QVERIFY2(after.contains(row), qPrintable(row)); // the old prescription is unchanged
        // Seven rows before, eleven after: one prescription and its three lines.
        QCOMPARE(after.size(), before.size() + 4);          // one more with its three lines
        // The new row has id 5, after the four seeded ones. In SQL, joining with NULL gives NULL,
        // so the two fields that may be absent go through COALESCE; if either held a value, it
        // would appear after the last bar.
        QCOMPARE(
            test::storedText(
                m_db, QStringLiteral("SELECT patient_name || '|' || age || '|' || weight || '|' || visit_date || '|' "
                                     "|| COALESCE(bp, '') || COALESCE(diagnosis, '') FROM prescriptions WHERE id = 5")),
            QStringLiteral("Ahmad Khan|34 M|71|") + today + QLatin1Char('|'));
        // The inner query sorts by rowid before group_concat joins the lines, so the stored order
        // is compared and not only the content.
        QCOMPARE(
            test::storedText(
                m_db, QStringLiteral("SELECT group_concat(medicine_name || '/' || qty, ',') FROM "
                                     "(SELECT * FROM prescription_items WHERE prescription_id = 5 ORDER BY rowid)")),
            lines.join(QLatin1Char(',')));
        prefs::setSelectedDesign(2);
    }

    // Print again: the stored prescription on the chosen design, every continuation sheet,
    // printed or written to a PDF again; nothing stored, and the same file a save writes.
    void reprintStoresNothingAndMatchesTheSave_data()
    {
        QTest::addColumn<int>("design");
        // One row per design in the registry, so a design added there is covered without a change
        // here.
        for (int design : ui::DesignRegistry::designs())
            QTest::addRow("design %d", design) << design;
    }
    void reprintStoresNothingAndMatchesTheSave()
    {
        QFETCH(int, design);
        prefs::setSelectedDesign(design);
        // Twenty lines are more than the first sheet holds, on every design: the page count below
        // has to be greater than 1.
        fillFirstPrescription(20);
        auto list = show<ui::PrescriptionsListScreen>();
        QVERIFY(list);
        const QStringList before = dump(m_db);

        ui::MessageDialog *done = reprint(list.get(), 1, QStringLiteral("reprintPdfButton"));
        QVERIFY(done);
        QCOMPARE(done->titleText(), i18n::tr("reprint_pdf_done_title"));
        // The message is a fixed sentence followed by the path. Cutting off the length of the
        // translated sentence leaves the path, whose separators are then turned back into Qt's
        // form.
        const QString reprinted =
            QDir::fromNativeSeparators(done->messageText().mid(i18n::tr("reprint_pdf_done_msg").size()));
        QCOMPARE(QFileInfo(reprinted).absolutePath(), QDir(prescriptionsFolder()).absolutePath());
        done->button()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));

        // On paper: the print dialog's answer prints into a PDF file.
        const QString printed = m_env.path(QStringLiteral("printed%1.pdf").arg(design));
        // Takes the place of the system's print dialog: the function sets up the printer and
        // returns true, as if the user had accepted. The file name is captured by value because
        // the call comes later.
        ui::printing::setDialogAnswer([printed](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        done = reprint(list.get(), 1, QStringLiteral("reprintPrintButton"));
        // Taken back at once, before any check can end the test, so that a later test does not
        // print into this file.
        ui::printing::setDialogAnswer({});
        QVERIFY(done);
        QCOMPARE(done->titleText(), i18n::tr("reprint_printed_title"));
        done->button()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        // Neither the PDF nor the print may leave a trace in the two tables. This has to be
        // checked before the save below, which does write.
        QCOMPARE(dump(m_db), before);

        // The save of the same prescription, from its page, writes the same file.
        std::unique_ptr<QWidget> owner(openPage(list.get(), 1, QString(ui::CardListPage::kEditAction)));
        auto *page = qobject_cast<ui::PrescriptionDesignScreen *>(owner.get());
        QVERIFY(page);
        QVERIFY(test::waitLoaded(*page));
        const QString saved = save(page);
        QVERIFY(!saved.isEmpty());
        // The save picks a file name of its own, so the reprint's file is still there to be
        // compared with it.
        QVERIFY(saved != reprinted);
        const test::PdfFacts facts = test::readPdfFacts(saved);
        QVERIFY(facts.pageCount > 1); // the continuation sheets
        QCOMPARE(test::readPdfFacts(reprinted).pageCount, facts.pageCount);
        samePaper(saved, reprinted);
        // samePaper() returns to this point even after a mismatch, so the test has to stop itself.
        if (QTest::currentTestFailed())
            return;
        // For the file that went through the printer only the number of pages is compared, not the
        // bytes: it is produced by QPrinter and not by the save.
        QCOMPARE(test::readPdfFacts(printed).pageCount, facts.pageCount);
        prefs::setSelectedDesign(2);
    }

    // A prescription is printed again, and opened again, on the design it was saved on, even
    // after another design was chosen in the settings; a prescription without one (an older
    // row) or with a design the program no longer offers takes the chosen design.
    void reprintAfterADesignChangePrintsThePatientsOwnPaper_data()
    {
        QTest::addColumn<int>("savedOn");    // the chosen design of the save; 0: no save
        QTest::addColumn<QString>("stored"); // the row's design without a save (SQL)
        QTest::addColumn<int>("chosen");     // the design chosen afterwards
        QTest::addColumn<int>("expected");   // the design of the reprint and the opened page
        // The first three rows save on one design and then choose another; the reprint must follow
        // the save. The last two write the row's design directly and expect the chosen one,
        // because the row has none that can be used.
        QTest::newRow("saved on three, then five chosen") << 3 << QString() << 5 << 3;
        QTest::newRow("saved on five, then two chosen") << 5 << QString() << 2 << 5;
        QTest::newRow("saved on the free layout, then six chosen") << 1 << QString() << 6 << 1;
        QTest::newRow("an older row without one") << 0 << QStringLiteral("NULL") << 4 << 4;
        QTest::newRow("a design no longer offered")
            << 0 << QString::number(ui::DesignRegistry::designs().last() + 1) << 6 << 6;
    }
    void reprintAfterADesignChangePrintsThePatientsOwnPaper()
    {
        QFETCH(int, savedOn);
        QFETCH(QString, stored);
        QFETCH(int, chosen);
        QFETCH(int, expected);
        fillFirstPrescription(3);
        auto list = show<ui::PrescriptionsListScreen>();
        QVERIFY(list);
        // Returns the page only when it is a design screen and has loaded, so callers may cast the
        // result without checking the type again.
        auto openFirst = [&]() -> std::unique_ptr<QWidget> {
            std::unique_ptr<QWidget> owner(openPage(list.get(), 1, QString(ui::CardListPage::kEditAction)));
            auto *page = qobject_cast<ui::PrescriptionDesignScreen *>(owner.get());
            if (!page || !test::waitLoaded(*page))
                return nullptr;
            return owner;
        };

        QString saved;
        if (savedOn) {
            prefs::setSelectedDesign(savedOn);
            std::unique_ptr<QWidget> owner = openFirst();
            QVERIFY(owner);
            QCOMPARE(static_cast<ui::PrescriptionDesignScreen *>(owner.get())->design(), savedOn);
            saved = save(static_cast<ui::PrescriptionDesignScreen *>(owner.get()));
            QVERIFY(!saved.isEmpty());
            // The save writes the design into the row. This is what the reprint and the reopening
            // below go by after the preference has changed.
            QCOMPARE(test::storedText(m_db, QStringLiteral("SELECT design FROM prescriptions WHERE id = 1")),
                     QString::number(savedOn));
        } else {
            // The text goes into the SQL as it is, so that a row can give either NULL or a number.
            db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
                .exec(QStringLiteral("UPDATE prescriptions SET design = %1 WHERE id = 1").arg(stored));
        }

        // The doctor chooses another design in the settings, then prints the prescription again.
        prefs::setSelectedDesign(chosen);
        ui::MessageDialog *done = reprint(list.get(), 1, QStringLiteral("reprintPdfButton"));
        QVERIFY(done);
        QCOMPARE(done->titleText(), i18n::tr("reprint_pdf_done_title"));
        const QString reprinted =
            QDir::fromNativeSeparators(done->messageText().mid(i18n::tr("reprint_pdf_done_msg").size()));
        done->button()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));

        // Opened again from its bookmark and from the list: the same design.
        db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) "
                                 "VALUES ('Flu plan', 1)"));
        {
            // The block ends the bookmark's page and its screen before the same prescription is
            // opened again from the list.
            auto special = show<ui::SpecialPrescriptionsScreen>();
            QVERIFY(special);
            std::unique_ptr<QWidget> bookmarked(
                openPage(special.get(), 1, QString(ui::SpecialPrescriptionsScreen::kOpenAction)));
            auto *opened = qobject_cast<ui::PrescriptionDesignScreen *>(bookmarked.get());
            QVERIFY(opened);
            QCOMPARE(opened->design(), expected);
        }
        std::unique_ptr<QWidget> owner = openFirst();
        QVERIFY(owner);
        auto *page = static_cast<ui::PrescriptionDesignScreen *>(owner.get());
        QCOMPARE(page->design(), expected);
        if (!savedOn) {
            // What the design it takes writes on a save: the paper of the reprint, and from
            // now on the prescription's own design.
            saved = save(page);
            QVERIFY(!saved.isEmpty());
            QCOMPARE(test::storedText(m_db, QStringLiteral("SELECT design FROM prescriptions WHERE id = 1")),
                     QString::number(expected));
        }
        // In the rows with savedOn the saved file is older than the change of design, in the
        // others it was written just now. The reprint must equal it byte for byte in both cases.
        samePaper(saved, reprinted);
        prefs::setSelectedDesign(2);
    }

    // A patient's history: pressing a card's patient name shows the prescriptions of exactly
    // that name, newest first, with their count, over the list; back shows the list again.
    void historyIsOnePatientNewestFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<bool>("fromBookmark");
        // The rows added below get ids 5 to 11. "Ahmad Khan" is stored exactly so in 1, 5 and 9; 6
        // differs in case and 8 by a space at the end, so neither belongs. In the same way 7 and
        // 11 carry the Pashto name, and 10 is left out for its space.
        QTest::newRow("latin") << QStringLiteral("Ahmad Khan") << QList<qint64>{9, 5, 1} << false;
        QTest::newRow("pashto") << QStringLiteral("زرمینه") << QList<qint64>{11, 7} << false;
        QTest::newRow("pashto, from a bookmark") << QStringLiteral("زرمینه") << QList<qint64>{11, 7} << true;
    }
    void historyIsOnePatientNewestFirst()
    {
        QFETCH(QString, name);
        QFETCH(QList<qint64>, ids);
        QFETCH(bool, fromBookmark);
        db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral(
                "INSERT INTO prescriptions (patient_name, diagnosis, visit_date) VALUES "
                "('Ahmad Khan', 'a', '1'), ('ahmad khan', 'b', '2'), ('زرمینه', 'c', '3'), "
                "('Ahmad Khan ', 'd', '4'), ('Ahmad Khan', 'e', '5'), ('زرمینه ', 'f', '6'), ('زرمینه', 'g', '7');"
                "INSERT INTO special_prescriptions (title, original_prescription_id) VALUES ('Plan', 7)"));
        // A real frame is needed here, because the history is pushed over the list and depth()
        // tells how many screens are stacked.
        ui::ApplicationFrame frame;
        frame.resize(1100, 760);
        frame.show();
        m_loads = 0;
        ui::CardListPage *screen = fromBookmark
                                       ? static_cast<ui::CardListPage *>(new ui::SpecialPrescriptionsScreen(m_db))
                                       : new ui::PrescriptionsListScreen(m_db);
        // Connected before the push, so that the first load is counted whenever it starts. Only
        // this screen is counted; the loads of the history page do not enter m_loads.
        connect(screen, &ui::CardListPage::loadFinished, this, [this] { ++m_loads; });
        frame.push(screen);
        QTRY_COMPARE(m_loads, 1);
        ui::CardListView *view = screen->listView();
        if (!fromBookmark) {
            // An unnamed patient has no history.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->nameRect(view->cardModel()->shownRowOf(2)).center());
            // Nothing should open, and nothing signals that, so the test waits a moment before it
            // checks that the list is still the only screen.
            QTest::qWait(50);
            QCOMPARE(frame.depth(), 1);
        }
        // A bookmark card goes by the bookmark's id, which is 1, although it leads to prescription
        // 7; in the list the newest prescription of the name is pressed.
        const qint64 card = fromBookmark ? 1 : ids.first();
        const QRect link = view->nameRect(view->cardModel()->shownRowOf(card));
        QVERIFY(link.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, link.center());
        QTRY_COMPARE(frame.depth(), 2);
        auto *history = qobject_cast<ui::PrescriptionsListScreen *>(frame.currentScreen());
        QVERIFY(history);
        QCOMPARE(history->historyPatient(), name);
        QTRY_VERIFY(!history->isLoading());
        QCOMPARE(history->shownIds(), ids);
        const QString countText = i18n::tr("patient_history_count").arg(ids.size());
        QCOMPARE(history->historyCountText(), countText);
        QCOMPARE(history->findChild<QLabel *>(QStringLiteral("historyCount"))->text(), countText);
        QCOMPARE(history->findChild<ui::PageHeader *>()->title(), i18n::tr("patient_history_title").arg(name));
        // The history shows one patient, so the import of a whole file is not offered there.
        QVERIFY(!history->findChild<QPushButton *>(QStringLiteral("importButton"))->isVisible());

        // The patient's name in the history is that same history.
        QTest::mouseClick(history->listView()->viewport(), Qt::LeftButton, {},
                          history->listView()->nameRect(0).center());
        QTest::qWait(50);
        // Without this rule each press on a name inside the history would stack the same page once
        // more.
        QCOMPARE(frame.depth(), 2);

        // Back to the whole list, which loads again.
        auto *back = history->findChild<QToolButton *>(QStringLiteral("backButton"));
        QVERIFY(back);
        QCOMPARE(back->accessibleName(), i18n::tr("back_to_all_prescriptions"));
        back->click();
        QTRY_COMPARE(frame.depth(), 1);
        QCOMPARE(frame.currentScreen(), screen);
        // The second load is that of the list itself, so changes made while the history was open
        // are seen on return.
        QTRY_COMPARE(m_loads, 2);
    }

    // Two people of one name: each card tells who it is (father's name, age, sex, file
    // number) and each history holds that person's prescriptions only; the history opens with
    // the keyboard on its cards, so a letter acts on a card instead of going into the search.
    void namesakesHaveTheirOwnHistory()
    {
        Patient nabi;
        nabi.name = QStringLiteral("Mohammad Nabi");
        nabi.fatherName = QStringLiteral("Gul Agha");
        nabi.sex = QStringLiteral("m");
        // The same Patient is filled further and stored again, so the two share name and sex. Only
        // the man gets a file number; the boy is left without one on purpose.
        const qint64 boy = PatientStore::create(m_db, nabi);
        nabi.fatherName = QStringLiteral("Abdul Wahid");
        nabi.fileNumber = QStringLiteral("A-17");
        const qint64 man = PatientStore::create(m_db, nabi);
        // These rows get ids 5, 6 and 7. The name in 7 is typed in small letters but carries the
        // boy's patient id, so it must count as his: people are told apart by the id and not by
        // the spelling.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name, age, diagnosis, patient_id) VALUES "
                                          "('Mohammad Nabi', '7', 'Otitis media', %1), "
                                          "('Mohammad Nabi', '64', 'Hypertension', %2), "
                                          "('mohammad nabi', '7', 'Otitis media', %1)")
                               .arg(boy)
                               .arg(man));
        ui::ApplicationFrame frame;
        frame.resize(1100, 760);
        frame.show();
        m_loads = 0;
        auto *screen = new ui::PrescriptionsListScreen(m_db);
        connect(screen, &ui::CardListPage::loadFinished, this, [this] { ++m_loads; });
        frame.push(screen);
        QTRY_COMPARE(m_loads, 1);
        const QString boyCard = subtitle(screen, 5);
        const QString manCard = subtitle(screen, 6);
        // The boy has no file number, so his card shows his patient id in its place. The isolate
        // calls wrap the inserted texts for mixed writing directions and have to be repeated here
        // for the comparison to match.
        for (const QString &part :
             {i18n::tr("patient_father_of").arg(i18n::isolate(QStringLiteral("Gul Agha"))),
              i18n::tr("patient_age_years").arg(7), i18n::tr("patient_sex_male"),
              i18n::tr("patient_file_number").arg(i18n::isolateLeftToRight(QString::number(boy)))})
            QVERIFY2(boyCard.contains(part), qPrintable(boyCard + QStringLiteral(" lacks ") + part));
        QVERIFY2(manCard.contains(QStringLiteral("Abdul Wahid")) && manCard.contains(QStringLiteral("A-17"))
                     && manCard.contains(i18n::tr("patient_age_years").arg(64)),
                 qPrintable(manCard));

        ui::CardListView *view = screen->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->nameRect(view->cardModel()->shownRowOf(6)).center());
        QTRY_COMPARE(frame.depth(), 2);
        auto *history = qobject_cast<ui::PrescriptionsListScreen *>(frame.currentScreen());
        QVERIFY(history);
        // The history knows the person by id. The name alone would bring all three prescriptions,
        // where only 6 is expected.
        QCOMPARE(history->historyPatientId(), man);
        QTRY_VERIFY(!history->isLoading());
        QCOMPARE(history->shownIds(), (QList<qint64>{6}));
        QCOMPARE(history->historyCountText(), i18n::tr("patient_history_count").arg(1));
        // Waited for, because the focus moves after the page has been shown.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(history->listView()));
        history->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QTRY_COMPARE(frame.depth(), 1);

        // The boy's two visits, typed two ways, are one history.
        QTRY_COMPARE(m_loads, 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->nameRect(view->cardModel()->shownRowOf(7)).center());
        QTRY_COMPARE(frame.depth(), 2);
        history = qobject_cast<ui::PrescriptionsListScreen *>(frame.currentScreen());
        QTRY_VERIFY(!history->isLoading());
        QCOMPARE(history->shownIds(), (QList<qint64>{7, 5}));
    }

    // Beside the open sidebar of a 700-pixel window a card's buttons go below its text, which
    // keeps the width to show the patient's name whole, as a wide list shows it beside them.
    void narrowCardsPutButtonsBelow()
    {
        test::runSql(m_db,
                     QStringLiteral("UPDATE prescriptions SET patient_name = 'Mohammad Nabi Ahmadzai' WHERE id = 1"));
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        ui::CardListView *view = screen->listView();
        const int row = view->cardModel()->shownRowOf(1);
        const QString renew = QString(ui::PrescriptionsListScreen::kRenewAction);
        // The layout follows the resize through events, so each width is given 100 ms and a last
        // round of event handling before rectangles are read.
        auto layOut = [&](int width) {
            screen->resize(width, 700);
            QTest::qWait(100);
            QCoreApplication::processEvents();
        };
        layOut(1000);
        const QRect wideName = view->nameRect(row);
        // The button starts above the lower edge of the name, which means it stands beside the
        // text. The opposite comparison below means that it stands under it.
        QVERIFY(view->buttonRect(row, renew).top() < wideName.bottom());
        const int wideHeight = view->visualRect(view->model()->index(row, 0)).height();

        layOut(440); // a 700-pixel window with the sidebar open
        const QRect name = view->nameRect(row);
        const QRect button = view->buttonRect(row, renew);
        QVERIFY2(button.top() > name.bottom(),
                 qPrintable(QStringLiteral("%1 / %2").arg(button.top()).arg(name.bottom())));
        // The same width in both layouts shows that the name has not been cut off in the narrow
        // card.
        QCOMPARE(name.width(), wideName.width());
        const QRect card = view->visualRect(view->model()->index(row, 0));
        QVERIFY(card.height() > wideHeight);
        // The taller card has to enclose its buttons; a button outside the card's rectangle would
        // overlap the next card.
        QVERIFY(card.contains(button));

        layOut(1000);
        QVERIFY(view->buttonRect(row, renew).top() < view->nameRect(row).bottom());
        // Going back to the wide window must undo everything: a height kept from the narrow layout
        // would leave a gap in the card.
        QCOMPARE(view->visualRect(view->model()->index(row, 0)).height(), wideHeight);
    }

    // The Patients screen: the patients with their facts, searched by father's name or file
    // number; a record edited; a suspected pair merged after the question; ticked records
    // merged into the oldest; the name opens that patient's history.
    void patientsScreenEditsAndMerges()
    {
        // The seeded prescriptions, stored as the previous program stores them, get their patients.
        test::runSql(m_db, QStringLiteral("PRAGMA user_version = 1"));
        // With the version set back, opening the clinic runs the upgrade that gives the seeded
        // prescriptions their patient records; the lookups of Ahmad Khan and Zarmina below depend
        // on it.
        DatabaseHelper::openClinicDatabase(m_db);
        Patient nabi;
        // Small letters and two spaces: the same name as the next record for a reader, which is
        // enough for the screen to suspect that the two are one person.
        nabi.name = QStringLiteral("mohammad  nabi");
        nabi.fatherName = QStringLiteral("Gul Agha");
        const qint64 typedAgain = PatientStore::create(m_db, nabi);
        nabi.name = QStringLiteral("Mohammad Nabi");
        nabi.fatherName = QStringLiteral("Abdul Wahid");
        nabi.fileNumber = QStringLiteral("A-17");
        // In spite of its name this is the second of the two records. The merge keeps the older
        // one, typedAgain, and removes this one.
        const qint64 first = PatientStore::create(m_db, nabi);
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name, patient_id) VALUES "
                                          "('mohammad  nabi', %1), ('Mohammad Nabi', %2)")
                               .arg(typedAgain)
                               .arg(first));
        auto screen = show<ui::PatientsScreen>();
        QVERIFY(screen);
        QVERIFY2(test::controlsWithoutAccessibleName(screen.get()).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(screen.get()).join(", ")));
        QVERIFY(subtitle(screen.get(), first).contains(QStringLiteral("Abdul Wahid")));
        QVERIFY(subtitle(screen.get(), first).contains(i18n::tr("patients_count").arg(1)));
        const qint64 ahmad = PatientStore::list(m_db, QStringLiteral("Ahmad Khan")).first().patient.id;

        // Searching by the father's name and by the file number.
        QLineEdit *search = screen->findChild<QLineEdit *>(QStringLiteral("searchBox"));
        QVERIFY(search);
        search->setText(QStringLiteral("wahid"));
        // Read without waiting: this screen filters at once when the text changes, unlike the
        // lists, which go through shown().
        QCOMPARE(screen->shownIds(), QList<qint64>{first});
        search->setText(QStringLiteral("a-17"));
        QCOMPARE(screen->shownIds(), QList<qint64>{first});
        search->clear();

        // An edit of Ahmad Khan's record: his allergy noted.
        int ahmadRow = -1;
        // The dialog is opened by row and the record is known by id, so the row has to be
        // searched. If it is not found, -1 is passed on and the check of the dialog follows.
        for (int row = 0; row < screen->patients().size(); ++row)
            if (screen->patients().at(row).patient.id == ahmad)
                ahmadRow = row;
        ui::CardEditDialog *edit = screen->openEditDialog(ahmadRow);
        QVERIFY(edit);
        QVERIFY(test::controlsWithoutAccessibleName(edit).isEmpty());
        edit->findChild<QLineEdit *>(QStringLiteral("editAllergies"))->setText(QStringLiteral("penicillin"));
        edit->findChild<QLineEdit *>(QStringLiteral("editBirthYear"))->setText(QStringLiteral("1980"));
        edit->saveButton()->click();
        // The new facts are read from the store after the reload, so both the save and the refresh
        // of the screen have taken place.
        QTRY_COMPARE(m_loads, 2);
        QCOMPARE(PatientStore::load(m_db, ahmad)->allergies, QStringLiteral("penicillin"));
        QCOMPARE(PatientStore::load(m_db, ahmad)->birthYear, std::optional<int>(1980));

        // The suspected pair: asked, then merged into the older record.
        QVERIFY(screen->suspectedButton()->isVisible());
        QCOMPARE(screen->suspected().size(), 1);
        screen->suspectedButton()->click();
        ui::ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))));
        QVERIFY(confirm->findChild<QLabel *>() != nullptr);
        confirm->yesButton()->click();
        QTRY_COMPARE(m_loads, 3);
        // The newer record is gone and its prescription has moved to the older one, which now has
        // two. With no pair left, the button disappears.
        QVERIFY(!PatientStore::load(m_db, first));
        QCOMPARE(PatientStore::history(m_db, typedAgain).size(), 2);
        QVERIFY(!screen->suspectedButton()->isVisible());

        // Ticked records merged: Zarmina into Ahmad Khan (the older), both histories one.
        const qint64 zarmina = PatientStore::list(m_db, QStringLiteral("Zarmina")).first().patient.id;
        click(screen.get(), ahmad, {});
        click(screen.get(), zarmina, {});
        // The button has the object name of the list's delete button, but on this screen it merges
        // the ticked records; the text and the style class are checked for that reason.
        auto *mergeSelected = screen->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));
        QCOMPARE(mergeSelected->text(), i18n::tr("patients_merge_selected") + QStringLiteral(" (2)"));
        QCOMPARE(mergeSelected->property("kvClass").toString(), QStringLiteral("primary")); // not a red deletion
        mergeSelected->click();
        QTRY_VERIFY((confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))));
        QCOMPARE(confirm->titleText(), i18n::tr("patients_merge_title"));
        confirm->yesButton()->click();
        QTRY_COMPARE(m_loads, 4);
        QVERIFY(!PatientStore::load(m_db, zarmina));
        // One prescription of Ahmad Khan and one of Zarmina. The merge moves prescriptions and
        // deletes none: four seeded and two added make the six counted below.
        QCOMPARE(PatientStore::history(m_db, ahmad).size(), 2);
        QCOMPARE(count(m_db, QStringLiteral("prescriptions")), qint64(6)); // nothing lost

        // The name opens the history.
        m_page = nullptr;
        auto connection = connect(screen.get(), SIGNAL(pageOpened(QWidget *)), this, SLOT(takePage(QWidget *)));
        ui::CardListView *view = screen->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->nameRect(view->cardModel()->shownRowOf(ahmad)).center());
        // Disconnected right after the click and checked without a wait, so the page has to be
        // handed over while the click is being handled.
        disconnect(connection);
        QVERIFY(m_page);
        // The history page is not pushed on any frame here, so the test takes it over and deletes
        // it.
        std::unique_ptr<QWidget> history(m_page.data());
        QCOMPARE(static_cast<ui::PrescriptionsListScreen *>(history.get())->historyPatientId(), ahmad);
    }

    // The question of a reprint: writing the PDF again is the filled default answer, Cancel
    // the plain way out.
    void reprintQuestionLeadsWithThePdf()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        click(screen.get(), 1, QString(ui::PrescriptionsListScreen::kReprintAction));
        ui::MessageDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::findTopLevel<ui::MessageDialog>(QStringLiteral("reprintDialog"))));
        auto *pdf = dialog->findChild<QPushButton *>(QStringLiteral("reprintPdfButton"));
        // The default button answers the Enter key, so Enter writes the PDF; it must not be
        // Cancel, which is the dialog's own button.
        QVERIFY(pdf->isDefault());
        QCOMPARE(pdf->property("kvClass").toString(), QStringLiteral("primary"));
        QVERIFY(!dialog->button()->isDefault());
        QCOMPARE(dialog->button()->property("kvClass").toString(), QStringLiteral("plain"));
        // The print answer carries no style class: a property that was never set reads as an empty
        // string.
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("reprintPrintButton"))->property("kvClass").toString(),
                 QString());
        // Ends the test through Cancel, without a file being written or anything being printed.
        dialog->button()->click();
    }

    void csvRoundTripDoublesWithoutLines()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        const QString target = m_env.path(QStringLiteral("export%1.csv").arg(m_files));
        // The answer has to be queued before the click, since the file dialog asks for it while
        // the click is handled.
        ui::filedialogs::queueAnswer(target);
        screen->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
        ui::MessageDialog *message = takeMessage();
        QVERIFY(message);
        QCOMPARE(message->messageText(), i18n::tr("export_presc_success_msg") + "\n" + target);
        message->button()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        // Each use of a file dialog is recorded. Exactly one request shows that the export asked
        // once, and its suggested name is what a user would see in the dialog.
        const QList<ui::filedialogs::Request> requests = ui::filedialogs::takeRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().suggestedName, QStringLiteral("prescriptions_export.csv"));

        ui::filedialogs::queueAnswer(target);
        screen->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
        message = takeMessage();
        QVERIFY(message);
        // Importing the clinic's own export adds all four prescriptions again instead of
        // recognising them, so the list grows from four to eight.
        QCOMPARE(message->messageText(), i18n::tr("import_presc_success_msg") + " (4)");
        QTRY_COMPARE(screen->shownIds().size(), 8);
        // Still the one seeded line: the copies come without their medicines. The copy of the
        // nameless prescription 2 is 6, the second of the imported ones.
        QCOMPARE(count(m_db, QStringLiteral("prescription_items")), qint64(1));
        // Absent values come back as empty text: the copy of the nameless row has an empty name.
        QCOMPARE(subtitle(screen.get(), 6, ui::CardListModel::TitleRole), QString());
    }

    // Screenshots for looking at the screens while working on them (not checked).
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("KAVORU_SHOTS"))
            QSKIP("set KAVORU_SHOTS to a folder to write screenshots");
        const QString dir = qEnvironmentVariable("KAVORU_SHOTS");
        {
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            // Adds 26 prescriptions, ids 5 to 30, with names and texts in several scripts, so that
            // the pictures show both writing directions.
            db::Statement add = c.prepare(QStringLiteral(
                "INSERT INTO prescriptions (patient_name, age, diagnosis, visit_date) VALUES (?, ?, ?, ?)"));
            const QStringList names{QStringLiteral("Ahmad Shah"), QStringLiteral("زرمینه احمدزۍ"),
                                    QStringLiteral("Fatima Noori"), QStringLiteral("محمد ولي"),
                                    QStringLiteral("Bilal Karimi")};
            const QStringList diagnoses{QStringLiteral("Acute bronchitis"), QStringLiteral("تبه او ټوخی"),
                                        QStringLiteral("Hypertension"), QStringLiteral("د معدې درد")};
            // Five names and four diagnoses are taken in turn, so a pair repeats only after twenty
            // rows. Month and day are padded to two digits: i = 13 gives 1403/02/14.
            for (int i = 0; i < 26; ++i) {
                add.bind(1, names.at(i % names.size())).bind(2, QString::number(20 + i));
                add.bind(3, diagnoses.at(i % diagnoses.size()));
                add.bind(4, QStringLiteral("1403/%1/%2")
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i, 2, 10, QLatin1Char('0')));
                add.run();
                add.reset();
            }
            // Covers the kinds of cards a bookmark can have: Latin and Pashto titles, one without
            // a title, and one whose prescription 999 does not exist.
            c.exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) VALUES "
                                  "('Winter flu plan', 5), ('د وینې فشار', 7), (NULL, 9), ('Lost one', 999)"));
        }
        for (const char *lang : {"en", "ps", "fa"}) {
            const QString code = QString::fromLatin1(lang);
            i18n::setLanguage(code, false);
            // Changing the language is not enough for a mirrored layout; the direction of the
            // application is set with it, before the screens are built.
            QApplication::setLayoutDirection(i18n::isRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
            auto list = show<ui::PrescriptionsListScreen>();
            QVERIFY(list);
            list->resize(1100, 720);
            // One ticked card, the second from the top, so that the picture also shows a
            // selection.
            click(list.get(), 29, {});
            QVERIFY(test::saveScreenshot(list.get(), QStringLiteral("%1/prescriptions_%2.png").arg(dir, code)));
            // The history of the first card's patient, and the question of a reprint.
            std::unique_ptr<QWidget> history;
            ui::CardListView *view = list->listView();
            m_page = nullptr;
            auto connection = connect(list.get(), SIGNAL(pageOpened(QWidget *)), this, SLOT(takePage(QWidget *)));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->nameRect(0).center());
            disconnect(connection);
            QVERIFY(m_page);
            // Takes over the page, which must live until its own picture and the one of the
            // reprint question have been taken.
            history.reset(m_page.data());
            history->resize(1100, 720);
            history->show();
            auto *historyList = static_cast<ui::PrescriptionsListScreen *>(history.get());
            QTRY_VERIFY(!historyList->isLoading());
            QVERIFY(test::saveScreenshot(history.get(), QStringLiteral("%1/history_%2.png").arg(dir, code)));
            click(historyList, historyList->shownIds().first(), QString(ui::PrescriptionsListScreen::kReprintAction));
            QTRY_VERIFY(test::findTopLevel<ui::MessageDialog>(QStringLiteral("reprintDialog")));
            QVERIFY(test::saveScreenshot(test::findTopLevel<ui::MessageDialog>(QStringLiteral("reprintDialog")),
                                         QStringLiteral("%1/reprint_%2.png").arg(dir, code)));
            // The question must be gone before the next language, or the search by name could find
            // the old dialog and save it under the new name.
            test::closeOpenDialogs();
            auto special = show<ui::SpecialPrescriptionsScreen>();
            QVERIFY(special);
            special->resize(1100, 720);
            QVERIFY(test::saveScreenshot(special.get(), QStringLiteral("%1/special_%2.png").arg(dir, code)));
        }
        // Language and direction belong to the whole application and have to be put back for
        // whatever runs after this test.
        i18n::setLanguage(QStringLiteral("en"), false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

public slots:
    // A public slot, because QtTest runs the private slots as tests. It has to be a slot at all
    // for the connections made by name.
    void takePage(QWidget *page) { m_page = page; }

private:
    // A QPointer turns null when its widget is deleted, so after a test has destroyed the page
    // this does not point at freed memory.
    QPointer<QWidget> m_page;
};

// Provides main() with a QApplication, which widgets need. The generated moc file is included
// after it because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(TestRecordsScreens)
#include "test_records_screens.moc"
