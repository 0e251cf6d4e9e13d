// The rules the three catalogue screens share, run on each of them.
#include "catalogue/categories_screen.h"
#include "catalogue/medicines_screen.h"
#include "catalogue/usage_instructions_screen.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "support/ui_test_support.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/message_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace kavoru;

namespace {

// The order matters: failedLoads() uses the numeric value, 0 to 2, as an index into its list of
// log prefixes.
enum class Kind {
    Categories,
    Medicines,
    Instructions
};

// Where a screen keeps its entries: the table and the column with the text shown on the card. Both
// are string literals and are put into the SQL text, because SQLite cannot bind table or column
// names.
struct Table {
    const char *name;
    const char *column;
};

// Instructions leaves the switch and takes the return below it, so the function has a value on
// every path without a default label.
Table tableOf(Kind kind)
{
    switch (kind) {
    case Kind::Categories:
        return {"categories", "name"};
    case Kind::Medicines:
        return {"medicines", "name_1"};
    case Kind::Instructions:
        break;
    }
    return {"usage_instructions", "instruction_text"};
}

// Returns the common base class, so one test body can run on the three screens. A new kind needs a
// case here as well as in tableOf().
std::unique_ptr<ui::CardListPage> makeScreen(Kind kind, const QString &path)
{
    switch (kind) {
    case Kind::Categories:
        return std::make_unique<ui::CategoriesScreen>(path);
    case Kind::Medicines:
        return std::make_unique<ui::MedicinesScreen>(path);
    case Kind::Instructions:
        break;
    }
    return std::make_unique<ui::UsageInstructionsScreen>(path);
}

} // namespace

// Needed for Kind to be a column type: addColumn() and QFETCH carry values through Qt's meta-type
// system.
Q_DECLARE_METATYPE(Kind)

class TestCatalogueScreens : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Counted up before use, so the files are clinic1.db, clinic2.db and so on. QFile::copy() does
    // not overwrite an existing file, so a name used twice would stop the run.
    int m_clinics = 0;
    QString m_template; // an empty clinic, copied for each test (its password record is slow to make)

    // A clinic whose table of `kind` holds alpha, beta, gamma (ids 1, 2, 3).
    QString seededClinic(Kind kind)
    {
        const QString path = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinics));
        if (!QFile::copy(m_template, path))
            qFatal("cannot copy the clinic template");
        const Table t = tableOf(kind);
        // The connection lives only in this function and is gone before a screen opens the file.
        db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
        // The rows go in one by one, so in the empty table alpha gets id 1, beta 2 and gamma 3.
        // The tests use these ids directly.
        for (const char *text : {"alpha", "beta", "gamma"})
            c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t.name, t.column))
                .bind(1, QString::fromLatin1(text))
                .run();
        return path;
    }

    // Reads id and text through a connection of its own, so it sees what was really written to the
    // file and not what the screen's model holds. For a missing id, value() on the result gives an
    // empty string, which is how the tests see a deleted row.
    QMap<qint64, QString> stored(const QString &path, Kind kind)
    {
        const Table t = tableOf(kind);
        QMap<qint64, QString> rows;
        db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
        db::Statement q = c.prepare(QStringLiteral("SELECT id, %1 FROM %2").arg(t.column, t.name));
        while (q.step())
            rows.insert(q.integer(0), q.text(1));
        return rows;
    }

    // The screen has no parent and belongs to the caller. It may still be loading on return, so
    // callers wait for isLoading() to end or for the rows to appear.
    std::unique_ptr<ui::CardListPage> show(Kind kind, const QString &path)
    {
        auto screen = makeScreen(kind, path);
        screen->resize(1000, 700);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            qWarning("screen not exposed");
        return screen;
    }

    // The row is the position on the screen, counted from 0 at the top, not the id: with ids 3, 2,
    // 1 shown, row 2 is id 1.
    static QString titleAt(ui::CardListPage *screen, int row)
    {
        return screen->listView()->model()->index(row, 0).data(ui::CardListModel::TitleRole).toString();
    }

    // Clicks on the card with this database id: on its checkbox if `action` is empty, otherwise on
    // the button of that name, such as "edit" or "delete". The id is first turned into the shown
    // row, so callers need not know the order of the cards.
    static void click(ui::CardListPage *screen, qint64 id, const QString &action)
    {
        ui::CardListView *view = screen->listView();
        const QRect r = action.isEmpty() ? view->checkboxRect(view->cardModel()->shownRowOf(id))
                                         : view->buttonRect(view->cardModel()->shownRowOf(id), action);
        // A failure here is recorded but returns from this helper only; the calling test goes on
        // with its next statement.
        QVERIFY(r.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Null when no such dialog is open, which the tests use to wait for it to close.
    static ui::CardEditDialog *openDialog()
    {
        return test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
    }
    static ui::MessageDialog *openMessage()
    {
        return test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
    }

    static void addKinds()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("categories") << Kind::Categories;
        QTest::newRow("medicines") << Kind::Medicines;
        QTest::newRow("instructions") << Kind::Instructions;
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        // Made once for the run. seededClinic() copies this file, so it must stay without entries
        // of its own for the ids to start at 1.
        m_template = test::createClinic(m_env.path(QStringLiteral("template.db")), QStringLiteral("doctor"),
                                        QStringLiteral("pw"));
    }

    void texts_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>(
            "keys"); // title, search, select all, empty, add, delete selected, confirm title, confirm message
        QTest::newRow("categories") << Kind::Categories
                                    << QStringList{"categories_title",      "search_category_placeholder",
                                                   "select_all_categories", "no_history",
                                                   "cat_add_new",           "delete_selected",
                                                   "cat_delete_title",      "cat_delete_msg"};
        QTest::newRow("medicines") << Kind::Medicines
                                   << QStringList{"medicines_title",      "search_medicine_placeholder",
                                                  "select_all_medicines", "no_medicines_found",
                                                  "add_new_medicine_btn", "delete_selected",
                                                  "bulk_delete_title",    "bulk_delete_msg"};
        QTest::newRow("instructions") << Kind::Instructions
                                      << QStringList{"usage_instructions_title",      "search_instruction_placeholder",
                                                     "select_all_instructions",       "no_instructions_found",
                                                     "add_new_instruction_btn",       "delete_selected_instructions",
                                                     "bulk_delete_instruction_title", "bulk_delete_instruction_msg"};
    }
    void texts()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, keys);
        auto screen = show(kind, seededClinic(kind));
        QTRY_VERIFY(!screen->isLoading());
        // Looks the key up at the moment of the call, so the same expressions below yield English
        // first and Pashto after the language change.
        auto tr = [](const QString &key) { return i18n::tr(key); };
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), tr(keys[0]));
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("searchBox"));
        QCOMPARE(search->placeholderText(), tr(keys[1]));
        // The medicines, read a window at a time, say how many "select all" takes.
        QCOMPARE(screen->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox"))->text(),
                 tr(keys[2])
                     + (kind == Kind::Medicines ? QStringLiteral(" (%1)").arg(QLocale().toString(screen->resultSize()))
                                                : QString()));
        QCOMPARE(screen->findChild<QPushButton *>(QStringLiteral("addButton"))->text(), tr(keys[4]));
        QCOMPARE(screen->findChild<QPushButton *>(QStringLiteral("clearButton"))->text(), tr("clear_btn"));
        QCOMPARE(test::controlsWithoutAccessibleName(screen.get()), QStringList());

        // Ticks beta, which gives the " (1)" on the delete button and in the question. It remains
        // ticked after "cancel", and the check after the language change counts on that.
        click(screen.get(), 2, QString());
        auto *deleteSelected = screen->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));
        QCOMPARE(deleteSelected->text(), tr(keys[5]) + QStringLiteral(" (1)"));
        deleteSelected->click();
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), tr(keys[6]));
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 tr(keys[7]) + QStringLiteral(" (1)"));
        QCOMPARE(confirm->noButton()->text(), tr("cancel"));
        QCOMPARE(confirm->yesButton()->text(), tr("delete_btn"));
        confirm->noButton()->click();

        search->setText(QStringLiteral("no such thing"));
        // The search runs asynchronously. This wait relies on isSearching() being true as soon as
        // setText() has returned; otherwise the next check would look at the old list.
        QTRY_VERIFY(!screen->isSearching());
        auto *area = screen->findChild<QStackedWidget *>(QStringLiteral("listArea"));
        // The list area is a stack of pages. When nothing matches, its current page is a label
        // with the screen's own "empty" text.
        QCOMPARE(qobject_cast<QLabel *>(area->currentWidget())->text(), tr(keys[3]));

        screen->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
        ui::CardEditDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(test::controlsWithoutAccessibleName(dialog), QStringList());
        dialog->reject();

        // A language change re-labels the shown screen.
        i18n::setLanguage(QStringLiteral("ps"), false);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), tr(keys[0]));
        // The keys are plain ASCII, so the right-hand side is the key itself. The check fails if
        // tr() merely handed the key back for want of a translation.
        QVERIFY(tr(keys[0]) != QString::fromLatin1(keys[0].toLatin1()));
        // The count is still 1 although the search hides the ticked card: neither searching nor
        // re-labelling empties the selection.
        QCOMPARE(deleteSelected->text(), tr(keys[5]) + QStringLiteral(" (1)"));
        // The language is shared by the whole program, so English is put back for the rows and
        // tests that follow.
        i18n::setLanguage(QStringLiteral("en"), false);
    }

    // Saving trims, a new row comes first, an edited row keeps its place and id, a blank name
    // is not saved, and every save empties the selection.
    void addAndEdit_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("keys"); // add title, edit title, save button, field label
        QTest::newRow("categories") << Kind::Categories
                                    << QStringList{"cat_add_new", "cat_edit", "save", "category_name"};
        QTest::newRow("medicines") << Kind::Medicines
                                   << QStringList{"add_new_medicine", "edit_medicine", "save_btn", "med_name1_label"};
        QTest::newRow("instructions") << Kind::Instructions
                                      << QStringList{"add_new_instruction", "edit_instruction", "save_btn",
                                                     "instruction_name_label"};
    }
    void addAndEdit()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, keys);
        const QString path = seededClinic(kind);
        auto screen = show(kind, path);
        QTRY_VERIFY(!screen->isLoading());
        // The newest entry comes first, so the ids run downwards.
        QCOMPARE(screen->shownIds(), (QList<qint64>{3, 2, 1}));
        // One card is ticked beforehand so that the save further down has a selection to empty.
        click(screen.get(), 1, QString());
        QCOMPARE(screen->selectedIds(), QList<qint64>{1});

        screen->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
        ui::CardEditDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleText(), i18n::tr(keys[0]));
        QCOMPARE(dialog->saveButton()->text(), i18n::tr(keys[2]));
        QVERIFY(dialog->maximumWidth() <= 440);
        QLineEdit *box = dialog->findChildren<QLineEdit *>().first();
        QCOMPARE(box->accessibleName(), i18n::tr(keys[3]));

        box->setText(QStringLiteral("   "));
        dialog->saveButton()->click();
        // Only the medicines screen explains the blank name. The other two stay silent, and as
        // silence cannot be polled for, the test waits 50 ms before it looks.
        if (kind == Kind::Medicines) {
            ui::MessageDialog *message = nullptr;
            QTRY_VERIFY((message = openMessage()));
            QCOMPARE(message->kind(), ui::MessageDialog::Kind::Error);
            QCOMPARE(message->titleText(), i18n::tr("error_title"));
            QCOMPARE(message->messageText(), i18n::tr("med_name_empty_error"));
            message->button()->click();
        } else {
            QTest::qWait(50);
            QVERIFY(!openMessage());
        }
        // A refused save leaves everything as it was: the dialog stays open, the box keeps its
        // three spaces and the table its three rows.
        QVERIFY(dialog->isVisible());
        QCOMPARE(box->text(), QStringLiteral("   "));
        QCOMPARE(stored(path, kind).size(), 3);

        // "  delta  " is stored as "delta", gets id 4 and moves to the top, giving 4, 3, 2, 1.
        box->setText(QStringLiteral("  delta  "));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog());
        QTRY_COMPARE(screen->shownIds(), (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(titleAt(screen.get(), 0), QStringLiteral("delta"));
        QCOMPARE(stored(path, kind).value(4), QStringLiteral("delta"));
        QVERIFY(screen->selectedIds().isEmpty());
        if (kind == Kind::Medicines) {
            // Read without polling: the success message has to be up by the time the new row is
            // shown.
            ui::MessageDialog *message = openMessage();
            QVERIFY(message);
            QCOMPARE(message->kind(), ui::MessageDialog::Kind::Info);
            QCOMPARE(message->messageText(), i18n::tr("success_saved_msg"));
            message->button()->click();
        } else {
            QVERIFY(!openMessage());
        }

        // The card ticked is not the one edited, so the later check shows that a save empties the
        // whole selection and not just the saved row.
        click(screen.get(), 3, QString());
        click(screen.get(), 2, QStringLiteral("edit"));
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleText(), i18n::tr(keys[1]));
        box = dialog->findChildren<QLineEdit *>().first();
        QCOMPARE(box->text(), QStringLiteral("beta"));
        // The tab in front and the space at the end go, the space between the words stays: "beta
        // two".
        box->setText(QStringLiteral("\tbeta two "));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog());
        // In the order 4, 3, 2, 1 the edited id 2 is at row 2 and has to stay there; an edit does
        // not move a card to the top as an addition does.
        QTRY_COMPARE(titleAt(screen.get(), 2), QStringLiteral("beta two"));
        QCOMPARE(screen->shownIds(), (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(stored(path, kind).value(2), QStringLiteral("beta two"));
        QCOMPARE(stored(path, kind).size(), 4);
        QVERIFY(screen->selectedIds().isEmpty());
        if (ui::MessageDialog *message = openMessage())
            message->button()->click();
    }

    // Another computer changes (or deletes) the entry while it is open here: the save writes
    // nothing, names what changed and when, and each choice does what it says.
    void anEditOverAnotherComputersChange_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("choice");  // the button clicked in the conflict message
        QTest::addColumn<QString>("confirm"); // the answer to "replace?", if asked
        QTest::addColumn<QString>("expectedRow2");
        QTest::addColumn<QString>("expectedNewRow"); // row 4, empty when none
        QTest::addColumn<QString>("dialogShows");    // the edit dialog's text afterwards, empty when closed
        const std::pair<const char *, Kind> kinds[] = {
            {"categories", Kind::Categories}, {"medicines", Kind::Medicines}, {"instructions", Kind::Instructions}};
        // Six cases for each of the three kinds, 18 rows in all. The other computer's text is
        // "theirs", the one typed here "mine".
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, keep editing", name) << kind << false << "messageButton"
                                                    << ""
                                                    << "theirs"
                                                    << ""
                                                    << "mine";
            // The dialog stays open but now holds the other text, so "mine" is given up and
            // nothing is written.
            QTest::addRow("%s, open theirs", name) << kind << false << "conflictOpenTheirs"
                                                   << ""
                                                   << "theirs"
                                                   << ""
                                                   << "theirs";
            // Both versions survive: id 2 keeps "theirs" and "mine" becomes id 4, the next after
            // the seeded three.
            QTest::addRow("%s, save mine as new", name) << kind << false << "conflictSaveAsNew"
                                                        << ""
                                                        << "theirs"
                                                        << "mine"
                                                        << "";
            QTest::addRow("%s, replace theirs", name) << kind << false << "conflictReplace"
                                                      << "confirmYes"
                                                      << "mine"
                                                      << ""
                                                      << "";
            // Answering "no" leads back to the edit dialog with "mine" still in it, the same end
            // as "keep editing".
            QTest::addRow("%s, replace not confirmed", name) << kind << false << "conflictReplace"
                                                             << "confirmNo"
                                                             << "theirs"
                                                             << ""
                                                             << "mine";
            // The row no longer exists, so id 2 reads as empty. Ids 1 and 3 remain and the saved
            // text becomes id 4.
            QTest::addRow("%s, deleted, save mine as new", name) << kind << true << "conflictSaveAsNew"
                                                                 << ""
                                                                 << ""
                                                                 << "mine"
                                                                 << "";
        }
    }
    void anEditOverAnotherComputersChange()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, deleted);
        QFETCH(QString, choice);
        QFETCH(QString, confirm);
        QFETCH(QString, expectedRow2);
        QFETCH(QString, expectedNewRow);
        QFETCH(QString, dialogShows);
        const Table t = tableOf(kind);
        const QString path = seededClinic(kind);
        auto screen = show(kind, path);
        QTRY_VERIFY(!screen->isLoading());
        // The dialog must be opened before the other computer writes; opened later, it would start
        // from "theirs" and there would be no conflict.
        click(screen.get(), 2, QStringLiteral("edit"));
        ui::CardEditDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->findChildren<QLineEdit *>().first()->setText(QStringLiteral("mine"));

        // The other computer's save, stamped as this program stamps.
        const QDateTime theirTime(QDate(2026, 3, 4), QTime(10, 20, 30, 400), Qt::UTC);
        {
            // The block ends this connection before the save below. The changed_at text is the
            // same moment as theirTime, in UTC down to the millisecond, and the message is later
            // checked against it.
            db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
            if (deleted)
                c.exec(QStringLiteral("DELETE FROM %1 WHERE id = 2").arg(t.name));
            else
                c.exec(
                    QStringLiteral("UPDATE %1 SET %2 = 'theirs', changed_at = '2026-03-04T10:20:30.400Z' WHERE id = 2")
                        .arg(t.name, t.column));
        }
        dialog->saveButton()->click();
        ui::MessageDialog *conflict = nullptr;
        QTRY_VERIFY((conflict = test::findTopLevel<ui::MessageDialog>(QStringLiteral("conflictDialog"))));
        // At this point the user has not chosen yet, so the file must still hold the other
        // computer's state: two rows after a deletion, otherwise three with "theirs" in id 2.
        QCOMPARE(stored(path, kind).value(2), deleted ? QString() : QStringLiteral("theirs"));
        QCOMPARE(stored(path, kind).size(), deleted ? 2 : 3);
        QCOMPARE(conflict->titleText(), i18n::tr(deleted ? "conflict_deleted_title" : "conflict_changed_title"));
        const QString message = conflict->messageText();
        QVERIFY2(message.contains(QStringLiteral("mine")), qPrintable(message));
        if (deleted) {
            QVERIFY(message.startsWith(i18n::tr("conflict_deleted_msg")));
            // With the row gone there is nothing to open or to replace, so these two choices are
            // not offered.
            QVERIFY(!conflict->findChild<QPushButton *>(QStringLiteral("conflictOpenTheirs")));
            QVERIFY(!conflict->findChild<QPushButton *>(QStringLiteral("conflictReplace")));
        } else {
            QVERIFY2(message.contains(QStringLiteral("theirs")), qPrintable(message));
            // The stamp is stored in UTC but shown in local time, in the short format of the
            // default locale.
            QVERIFY2(message.contains(QLocale().toString(theirTime.toLocalTime(), QLocale::ShortFormat)),
                     qPrintable(message));
        }
        QCOMPARE(test::controlsWithoutAccessibleName(conflict), QStringList());

        QPushButton *button = conflict->findChild<QPushButton *>(choice);
        QVERIFY(button);
        button->click();
        // Only the "conflictReplace" rows fill this column, since replacing is the one choice that
        // asks a second time.
        if (!confirm.isEmpty()) {
            ui::ConfirmDialog *ask = nullptr;
            QTRY_VERIFY((ask = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))));
            ask->findChild<QPushButton *>(confirm)->click();
        }
        if (dialogShows.isEmpty()) {
            QTRY_VERIFY(!openDialog());
        } else {
            // The edit dialog is already open here, so polling alone would succeed at once. The
            // wait gives a dialog that closes by mistake time to do so.
            QTest::qWait(100);
            // Looked up again, because the dialog now open need not be the object from the start
            // of the test.
            QTRY_VERIFY((dialog = openDialog()));
            QCOMPARE(dialog->findChildren<QLineEdit *>().first()->text(), dialogShows);
        }
        QTRY_COMPARE(stored(path, kind).value(2), expectedRow2);
        QCOMPARE(stored(path, kind).value(4), expectedNewRow);
        // A neighbouring row must come through each of the choices untouched.
        QCOMPARE(stored(path, kind).value(1), QStringLiteral("alpha"));
        if (dialog && openDialog())
            openDialog()->reject();
        // A success message left open would be found by openMessage() in a later test.
        if (ui::MessageDialog *success = openMessage())
            success->button()->click();
    }

    // A first load that fails is logged and leaves a usable, empty screen; a later failure
    // keeps the rows shown.
    void failedLoads_data() { addKinds(); }
    void failedLoads()
    {
        QFETCH(Kind, kind);
        // Kind's value picks the text: Medicines is 1 and gives "Error loading medicines: ".
        const QString prefix =
            QStringList{"Error loading categories: ", "Error loading medicines: ", "Error loading usage instructions: "}
                .at(int(kind));
        // Empties the log so that the last line can only come from what this test does.
        diagnostics::clearRecentLines();
        {
            // No file of this name was made, so the first load fails. The inner block destroys
            // this screen before the second half begins with a good clinic.
            auto screen = show(kind, m_env.path(QStringLiteral("missing.db")));
            QTRY_VERIFY(!screen->isLoading());
            QVERIFY(!diagnostics::recentLines().isEmpty());
            QVERIFY2(diagnostics::recentLines().last().startsWith(prefix),
                     qPrintable(diagnostics::recentLines().last()));
            auto *area = screen->findChild<QStackedWidget *>(QStringLiteral("listArea"));
            QCOMPARE(area->currentWidget()->objectName(), QStringLiteral("emptyLabel"));
            // Searching and adding must still respond although no row was ever loaded.
            screen->findChild<QLineEdit *>(QStringLiteral("searchBox"))->setText(QStringLiteral("x"));
            screen->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
            QVERIFY(openDialog());
            openDialog()->reject();
        }

        const QString path = seededClinic(kind);
        auto screen = show(kind, path);
        QTRY_COMPARE(screen->shownIds().size(), 3);
        {
            // Takes the table away beneath a screen that already shows its rows, so both the
            // delete and the reload after it fail.
            db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenExisting);
            c.exec(QStringLiteral("DROP TABLE %1").arg(tableOf(kind).name));
        }
        // Cleared after the good load and before the click, so that the count of two below covers
        // the failed delete and the failed reload alone.
        diagnostics::clearRecentLines();
        click(screen.get(), 2, QStringLiteral("delete"));
        test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))->yesButton()->click();
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = openMessage()));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Error);
        // "no such table" is SQLite's own wording, so the message passes on the actual cause.
        QVERIFY(message->messageText().contains(QStringLiteral("no such table")));
        QTRY_VERIFY(!screen->isLoading());
        // Polled, as the reload reports after the delete. The order is fixed: first the line about
        // deleting, then the one about loading.
        QTRY_COMPARE(diagnostics::recentLines().size(), 2);
        QVERIFY(diagnostics::recentLines().at(0).startsWith(QStringLiteral("Error deleting ")));
        QVERIFY(diagnostics::recentLines().at(1).startsWith(prefix));
        // Id 2 is still listed: a failed delete does not take the card away, and a failed reload
        // does not replace the rows with an empty list.
        QCOMPARE(screen->shownIds(), (QList<qint64>{3, 2, 1}));
        message->button()->click();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCatalogueScreens t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_catalogue_screens.moc"
