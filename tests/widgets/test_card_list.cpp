/*
 * Exercises the shared card list through a small notes screen on a real SQLite file, driving it
 * with mouse, keys and dialogs. Each test gets its own five-note table and page: init waits for
 * the first load, cleanup destroys the page. The screen reads its rows in the background and then
 * hands them to the list; edits, card actions and successful loads are recorded for the tests to
 * read. Loads, deletes and saves are awaited by condition before their results are checked.
 * Helpers address cards by note id, because row numbers change with the search.
 */
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "support/ui_test_support.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/card_list_page.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace kavoru;

namespace {

// The smallest screen on the shared list: notes in a table of their own.
class NotesPage : public ui::CardListPage
{
public:
    struct Note {
        qint64 id;
        QString text;
    };

    // The star button is added to the usual edit and delete buttons to cover an action of the
    // screen's own: its click and its key S both arrive in cardAction as "star".
    explicit NotesPage(const QString &dbPath)
        : CardListPage(dbPath,
                       Texts{"categories_title", "delete_selected", "search_category_placeholder",
                             "select_all_categories", "no_history", "cat_delete_title", "cat_delete_msg"},
                       ui::CardStyle::catalogue(QStringLiteral("category"), true),
                       editAndDeleteButtons() << ui::CardButton{QStringLiteral("star"),
                                                                QStringLiteral("star"),
                                                                ui::colors::orange,
                                                                "edit_tooltip",
                                                                nullptr,
                                                                {Qt::Key_S}},
                       nullptr)
    {
        // Called here and not left to the base constructor, during which the overrides of this
        // class cannot be reached yet. The table must therefore exist before a page is made.
        load();
    }

    using CardListPage::searchBox;

    // Both lists keep note ids, not rows, so an entry stays meaningful after a search or a reload
    // has moved the cards.
    QList<qint64> edited;
    QList<QPair<QString, qint64>> actions;
    // Counts successful loads only. It rises in the same call that replaces the rows, so a test
    // that waits for it also finds the new rows in place.
    int loads = 0;
    bool failLoads = false; // the load throws what no store throws
    void loadAgain() { load(); }

    void openAddDialog()
    {
        auto *dialog = new ui::CardEditDialog(this, QStringLiteral("New"), QStringLiteral("Save"));
        auto *box = new QLineEdit;
        box->setObjectName(QStringLiteral("noteBox"));
        dialog->addField(QStringLiteral("Note"), box);
        // Runs at each save request, so the text is taken as it stands then. A save that failed
        // can be repeated from the same dialog with a changed text.
        connect(dialog, &ui::CardEditDialog::saveRequested, this, [this, dialog, box] {
            const QString text = box->text();
            // The work gets copies of the path and the text and opens its own connection, so it
            // touches neither the page nor the dialog.
            saveFromDialog(
                dialog,
                [path = dbPath(), text] {
                    db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
                    c.prepare(QStringLiteral("INSERT INTO notes (text) VALUES (?)")).bind(1, text).run();
                },
                QStringLiteral("Error saving note: "));
        });
        dialog->open();
    }

private:
    int cardCount() const override { return int(m_rows.size()); }
    qint64 cardId(int row) const override { return m_rows.at(row).id; }
    QString cardTitle(int row) const override { return m_rows.at(row).text; }
    QString cardSubtitle(int row) const override { return QStringLiteral("#%1").arg(m_rows.at(row).id); }

    // The needle is lower-cased once, each note's text at each call: "AP" finds apple and apricot.
    // The row is an index into m_rows, not a position among the shown cards.
    std::function<bool(int)> makeFilter() const override
    {
        const QString needle = searchBox()->text().toLower();
        return [this, needle](int row) { return m_rows.at(row).text.toLower().contains(needle); };
    }
    void reload() override { load(); }
    void deleteRows(const QList<qint64> &ids) override
    {
        // The ids are copied into the work, so a later change of the selection cannot alter what
        // is deleted.
        deleteAndReload(
            [path = dbPath(), ids] {
                db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
                for (qint64 id : ids)
                    c.prepare(QStringLiteral("DELETE FROM notes WHERE id = ?")).bind(1, id).run();
            },
            QStringLiteral("Error deleting notes: "));
    }
    void editRow(int row) override { edited << m_rows.at(row).id; }
    void cardAction(const QString &action, int row) override { actions << qMakePair(action, m_rows.at(row).id); }

    void load()
    {
        // The ticket marks this load and goes back with a failure, so that loadFailed can tell
        // which load it belongs to.
        const int ticket = startLoading();
        // The path and failLoads are copied at the call. Changing the flag afterwards affects the
        // next load, not one already running.
        runInBackground(
            this,
            [path = dbPath(), fail = failLoads] {
                // Thrown before the database is opened, so the failure does not depend on the
                // file. The text ends up in the log line that failedLoadEndsLoading expects.
                if (fail)
                    throw std::logic_error("out of notes");
                QVector<Note> rows;
                db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
                // The descending order gives the list its newest-first look; the tests count on
                // ids 5, 4, 3, 2, 1.
                db::Statement q = c.prepare(QStringLiteral("SELECT id, text FROM notes ORDER BY id DESC"));
                while (q.step())
                    rows.append({q.integer(0), q.text(1)});
                return rows;
            },
            [this](const QVector<Note> &rows) {
                // The rows must be in place before rowsReplaced, since the card functions and the
                // filter read m_rows.
                m_rows = rows;
                ++loads;
                rowsReplaced();
            },
            [this, ticket](const Failure &failure) {
                // m_rows is left alone here, which is why the cards read earlier survive a failed
                // load.
                loadFailed(ticket, QStringLiteral("Error loading notes: "), failure);
            });
    }

    QVector<Note> m_rows;
};

} // namespace

// QtTest runs the private slots as tests, with init before and cleanup after each one. The helpers
// above the slots are ordinary members and are not run by themselves.
class TestCardList : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    // Declared after m_env, so it is destroyed before the environment that holds its database.
    std::unique_ptr<NotesPage> m_page;

    // Ids 1..5: apple, apricot, banana, blueberry, cherry; shown newest first.
    void makeNotes()
    {
        // The time in the name gives each test its own file. CREATE TABLE fails if the file
        // already has a notes table.
        m_db = m_env.path(QStringLiteral("notes-%1.db").arg(QDateTime::currentMSecsSinceEpoch()));
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenOrCreate);
        // AUTOINCREMENT starts at 1 and does not use an id again, so the first note added by a
        // test gets id 6.
        c.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT)"));
        for (const char *t : {"apple", "apricot", "banana", "blueberry", "cherry"})
            c.prepare(QStringLiteral("INSERT INTO notes (text) VALUES (?)")).bind(1, QString::fromLatin1(t)).run();
    }

    // Reads the file through a connection of its own, so it shows what was really stored, whatever
    // the page displays. The order is oldest first, the reverse of the page.
    QStringList storedNotes()
    {
        QStringList notes;
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        db::Statement q = c.prepare(QStringLiteral("SELECT text FROM notes ORDER BY id"));
        while (q.step())
            notes << q.text(0);
        return notes;
    }

    ui::CardListView *view() const { return m_page->listView(); }
    QCheckBox *selectAll() const { return m_page->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox")); }
    QPushButton *deleteSelected() const
    {
        return m_page->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));
    }
    // The position among the shown cards: note 1 is row 4 in the full list, but row 1 after a
    // search for "ap".
    int rowOf(qint64 id) const { return view()->cardModel()->shownRowOf(id); }

    void clickCheckbox(qint64 id)
    {
        // The rectangle is used in viewport coordinates, so the click goes to the viewport and not
        // to the view. A failed QVERIFY leaves only this helper; the calling test runs on with the
        // failure recorded.
        const QRect r = view()->checkboxRect(rowOf(id));
        QVERIFY(r.isValid());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void clickButton(qint64 id, const QString &action)
    {
        const QRect r = view()->buttonRect(rowOf(id), action);
        QVERIFY(r.isValid());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void search(const QString &text) { m_page->searchBox()->setText(text); }

private slots:
    void initTestCase() { test::initUiTests(); }

    void init()
    {
        // The order matters: the page starts loading in its constructor and needs the table. The
        // clicks need a window on screen and the ids need finished rows, hence the two waits.
        makeNotes();
        m_page = std::make_unique<NotesPage>(m_db);
        m_page->resize(900, 700);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        QTRY_VERIFY(!m_page->isLoading());
    }
    void cleanup() { m_page.reset(); }

    void loadsNewestFirstAndShowsParts()
    {
        // The visible parts are checked first with cards, then with a search that matches nothing,
        // where the list gives way to the empty label and select-all disappears.
        QCOMPARE(m_page->shownIds(), (QList<qint64>{5, 4, 3, 2, 1}));
        auto *area = m_page->findChild<QStackedWidget *>(QStringLiteral("listArea"));
        QCOMPARE(area->currentWidget(), view());
        QVERIFY(selectAll()->isVisible());
        QVERIFY(!deleteSelected()->isVisible());
        QCOMPARE(test::controlsWithoutAccessibleName(m_page.get()), QStringList());
        search(QStringLiteral("zzz"));
        QCOMPARE(area->currentWidget()->objectName(), QStringLiteral("emptyLabel"));
        QCOMPARE(qobject_cast<QLabel *>(area->currentWidget())->text(), i18n::tr("no_history"));
        QVERIFY(!selectAll()->isVisible());
    }

    // Selection keeps hidden rows; select-all adds the shown ids, unticking empties everything,
    // and the box is ticked exactly when the counts are equal.
    void selectionAndSelectAll()
    {
        clickCheckbox(5); // cherry
        QCOMPARE(m_page->selectedIds(), QList<qint64>{5});
        QVERIFY(deleteSelected()->isVisible());
        QCOMPARE(deleteSelected()->text(), i18n::tr("delete_selected") + QStringLiteral(" (1)"));

        search(QStringLiteral("AP")); // apricot, apple; cherry hidden but selected
        QCOMPARE(m_page->shownIds(), (QList<qint64>{2, 1}));
        QCOMPARE(m_page->selectedIds(), QList<qint64>{5});
        QVERIFY(!selectAll()->isChecked());

        // Adds notes 2 and 1 to the hidden 5, which makes three selected.
        selectAll()->click();
        QCOMPARE(m_page->selectedIds(), (QList<qint64>{5, 2, 1}));
        QVERIFY(!selectAll()->isChecked()); // 3 selected, 2 shown
        QCOMPARE(deleteSelected()->text(), i18n::tr("delete_selected") + QStringLiteral(" (3)"));

        clickCheckbox(1);
        QCOMPARE(m_page->selectedIds(), (QList<qint64>{5, 2}));
        QVERIFY(selectAll()->isChecked()); // 2 and 2, although cherry is not shown

        // With no card shown, the delete button must stay, because notes 5 and 2 are still
        // selected.
        search(QStringLiteral("zzz"));
        QVERIFY(!selectAll()->isVisible());
        QVERIFY(deleteSelected()->isVisible());

        search(QStringLiteral("ap"));
        selectAll()->click(); // untick: hidden cherry goes too
        QVERIFY(m_page->selectedIds().isEmpty());
        QVERIFY(!deleteSelected()->isVisible());

        search(QString());
        // With the empty search all five notes are shown, so five selected equals five shown and
        // the box is ticked. Taking out note 3 leaves four against five.
        selectAll()->click();
        QCOMPARE(m_page->selectedIds(), (QList<qint64>{5, 4, 3, 2, 1}));
        QVERIFY(selectAll()->isChecked());
        clickCheckbox(3);
        QVERIFY(!selectAll()->isChecked());
        QVERIFY(view()->cardModel()->isSelected(4));
        QVERIFY(!view()->cardModel()->isSelected(3));
    }

    void cardDeleteThenCancel()
    {
        clickCheckbox(5);
        clickCheckbox(4);
        // A card's own delete button replaces the selection: 5 and 4 are dropped and only 2 is
        // asked about. Cancelling does not bring the earlier selection back.
        clickButton(2, QStringLiteral("delete"));
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(m_page->selectedIds(), QList<qint64>{2});
        QVERIFY(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text().endsWith(QStringLiteral(" (1)")));
        confirm->noButton()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog")));
        QCOMPARE(m_page->selectedIds(), QList<qint64>{2});
        QCOMPARE(storedNotes().size(), 5);
    }

    // The delete-selected button deletes hidden selected rows too; the reload keeps the search
    // and empties the selection.
    void bulkDeleteIncludesHiddenRows()
    {
        clickCheckbox(5);
        search(QStringLiteral("ap"));
        selectAll()->click();
        // Taken before the click, as the delete and the reload finish later. One more load means
        // that the new rows have arrived.
        const int loadsBefore = m_page->loads;
        deleteSelected()->click();
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), i18n::tr("cat_delete_title"));
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 i18n::tr("cat_delete_msg") + QStringLiteral(" (3)"));
        confirm->yesButton()->click();
        QTRY_COMPARE(m_page->loads, loadsBefore + 1);
        QCOMPARE(storedNotes(), (QStringList{"banana", "blueberry"}));
        QVERIFY(m_page->selectedIds().isEmpty());
        // Banana and blueberry are left and neither contains "ap", so the list is empty until the
        // search is cleared.
        QVERIFY(m_page->shownIds().isEmpty()); // "ap" still in the box
        QCOMPARE(m_page->searchBox()->text(), QStringLiteral("ap"));
        m_page->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
        QCOMPARE(m_page->shownIds(), (QList<qint64>{4, 3}));
    }

    void cardButtonsAndKeys()
    {
        clickButton(3, QStringLiteral("edit"));
        QCOMPARE(m_page->edited, QList<qint64>{3});
        clickButton(4, QStringLiteral("star"));
        QCOMPARE(m_page->actions.size(), 1);
        QCOMPARE(m_page->actions.first(), qMakePair(QStringLiteral("star"), qint64(4)));
        // A click on the card's text is not a click on its checkbox.
        const QRect item = view()->visualRect(view()->model()->index(0, 0));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, item.center());
        QVERIFY(m_page->selectedIds().isEmpty());

        view()->setFocus();
        // Keys act on the current card, so note 2 is made current first; its row is 3 in the full
        // list.
        view()->setCurrentIndex(view()->model()->index(rowOf(2), 0));
        QTest::keyClick(view(), Qt::Key_Space);
        QCOMPARE(m_page->selectedIds(), QList<qint64>{2});
        const QModelIndex current = view()->currentIndex();
        QVERIFY(current.data(Qt::AccessibleDescriptionRole).toString().startsWith(i18n::tr("card_state_selected")));
        QCOMPARE(current.data(Qt::AccessibleTextRole).toString(), QStringLiteral("apricot, #2"));
        QCOMPARE(current.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::keyClick(view(), Qt::Key_Space);
        QVERIFY(m_page->selectedIds().isEmpty());
        // Return and F2 both edit the current card, which adds note 2 twice after the 3 from the
        // mouse click.
        QTest::keyClick(view(), Qt::Key_Return);
        QTest::keyClick(view(), Qt::Key_F2);
        QCOMPARE(m_page->edited, (QList<qint64>{3, 2, 2}));
        QTest::keyClick(view(), Qt::Key_S);
        QCOMPARE(m_page->actions.last(), qMakePair(QStringLiteral("star"), qint64(2)));

        // Assistive technology ticks through the model's check state.
        view()->model()->setData(view()->model()->index(rowOf(1), 0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(m_page->selectedIds(), QList<qint64>{1});

        // Delete takes the current card, note 2, although only note 1 is ticked; the selection
        // changes from 1 to 2 to match.
        QTest::keyClick(view(), Qt::Key_Delete);
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(m_page->selectedIds(), QList<qint64>{2});
        confirm->noButton()->click();

        // The menu key lists the same actions.
        QTest::keyClick(view(), Qt::Key_Menu);
        QMenu *menu = nullptr;
        // The assignment inside the condition repeats the lookup until the menu exists and is
        // visible, and leaves the pointer for the lines below.
        QTRY_VERIFY((menu = view()->findChild<QMenu *>(QStringLiteral("cardMenu"))) && menu->isVisible());
        QCOMPARE(menu->actions().size(), 4); // select, edit, delete, star
        menu->actions().at(1)->trigger();
        QCOMPARE(m_page->edited.last(), qint64(2));
        menu->close();
    }

    void rightToLeftMirrorsTheCard()
    {
        m_page->setLayoutDirection(Qt::RightToLeft);
        // Row 0 is note 5. Its checkbox must move to the right half and its delete button to the
        // left half; the clicks below then prove that the mouse follows the mirrored places.
        QTRY_VERIFY(view()->checkboxRect(0).left() > view()->viewport()->width() / 2);
        QVERIFY(view()->buttonRect(0, QStringLiteral("delete")).right() < view()->viewport()->width() / 2);
        clickCheckbox(5);
        QCOMPARE(m_page->selectedIds(), QList<qint64>{5});
        clickButton(5, QStringLiteral("edit"));
        QCOMPARE(m_page->edited, QList<qint64>{5});
    }

    // The dialog frame closes and reloads after a save; a failed save keeps it open with the
    // text and reports the failure.
    // A load that throws anything ends the loading state: the rows read before stay, the
    // failure is logged with the screen's prefix.
    void failedLoadEndsLoading()
    {
        // Created before the load starts, so the signal cannot be missed.
        QSignalSpy finished(m_page.get(), &ui::CardListPage::loadFinished);
        m_page->failLoads = true;
        m_page->loadAgain();
        QVERIFY(m_page->isLoading());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!m_page->isLoading());
        QCOMPARE(m_page->shownIds(), (QList<qint64>{5, 4, 3, 2, 1}));
        QCOMPARE(diagnostics::recentLines().last(), QStringLiteral("Error loading notes: out of notes"));
        auto *area = m_page->findChild<QStackedWidget *>(QStringLiteral("listArea"));
        QCOMPARE(area->currentWidget(), view());

        m_page->failLoads = false;
        m_page->loadAgain();
        QTRY_COMPARE(finished.count(), 2);
        // One load from init and one from the retry; the failed one between them is not counted.
        QCOMPARE(m_page->loads, 2);
    }

    void dialogSaveAndFailure()
    {
        m_page->openAddDialog();
        auto *dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("noteBox"))->setText(QStringLiteral("date"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog")));
        // Waited for separately, because the dialog may be gone before the reload has brought in
        // note 6.
        QTRY_COMPARE(m_page->shownIds().first(), qint64(6));

        {
            // The block closes this connection before the next save. With the table gone, the
            // INSERT fails with an error of the engine itself.
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            c.exec(QStringLiteral("DROP TABLE notes"));
        }
        m_page->openAddDialog();
        dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        dialog->findChild<QLineEdit *>(QStringLiteral("noteBox"))->setText(QStringLiteral("fig"));
        dialog->saveButton()->click();
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Error);
        // The screen's context, then the cause in the user's language, then the engine's text.
        QCOMPARE(message->messageText(),
                 i18n::tr("error_prefix") + QStringLiteral(": ")
                     + test::failureText(FailureCause::MissingColumn, QStringLiteral("no such table: notes")));
        QVERIFY(diagnostics::recentLines().last().startsWith(QStringLiteral("Error saving note: ")));
        message->button()->click();
        // After the message is dismissed, the dialog must still be usable: open, with Save enabled
        // and the typed text in place.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("noteBox"))->text(), QStringLiteral("fig"));
        dialog->cancelButton()->click();
    }
};

// The application object must come first: initUiTests asserts that a QApplication exists.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCardList t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_card_list.moc"
