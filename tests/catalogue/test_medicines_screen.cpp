// What the medicines screen adds to the shared list: two names, categories and the filter.
#include "catalogue/medicines_screen.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "support/ui_test_support.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/message_dialog.h"
#include "widgets/suggestion_box.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kavoru;

// Drives a real medicines screen on a real database file. Before each test, and before each row of
// a data table, init() copies the template clinic, seeds it and waits for the screen's first load;
// cleanup() then drops the screen. Tests act through widgets found by object name and check both
// what the screen shows and, through stored(), what reached the database. The expected ids depend
// on the insertion order in seed().
class TestMedicinesScreen : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    std::unique_ptr<ui::MedicinesScreen> m_screen;
    // Numbers the copies, med1.db, med2.db and so on. QFile::copy refuses to overwrite, so a
    // reused name would end the run in seed().
    int m_clinics = 0;
    QString m_template; // an empty clinic, copied for each test (its password record is slow to make)

    // Categories 1 Antibiotics, 2 Painkillers, 3 antibiotics. Medicines:
    //   1 Amoxicillin (Amoxil), category 1     2 Paracetamol, "" second name, category 2
    //   3 Ibuprofen, no second name or category 4 Cetirizine (Zyrtec), category 99 (gone)
    //   5 پاراسیټامول, category 2
    void seed()
    {
        m_db = m_env.path(QStringLiteral("med%1.db").arg(++m_clinics));
        if (!QFile::copy(m_template, m_db))
            qFatal("cannot copy the clinic template");
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        // The tests rely on these ids: the template has no rows of its own, so the first category
        // and the first medicine both get 1. Category 99 matches no category row, which makes
        // medicine 4 the case of a category that is gone.
        c.exec(QStringLiteral("INSERT INTO categories (name) VALUES ('Antibiotics'), ('Painkillers'), ('antibiotics');"
                              "INSERT INTO medicines (name_1, name_2, category_id) VALUES "
                              "('Amoxicillin', 'Amoxil', 1), ('Paracetamol', '', 2), ('Ibuprofen', NULL, NULL), "
                              "('Cetirizine', 'Zyrtec', 99);"));
        // Must stay the last insert, as the tests expect this medicine under id 5. It is the
        // newest row and so heads the unfiltered list.
        c.prepare(QStringLiteral("INSERT INTO medicines (name_1, category_id) VALUES (?, 2)"))
            .bind(1, QStringLiteral("پاراسیټامول"))
            .run();
    }

    struct Stored {
        QString name1;
        QVariant name2;      // null QVariant for NULL
        QVariant categoryId; // null QVariant for NULL
        // SQLite's own name for the stored type: "text" for an empty string, "null" for NULL.
        QString name2Type;
    };
    // Reads through a connection of its own, so it sees what was saved in the file and not what
    // the screen holds in memory.
    Stored stored(qint64 id)
    {
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        db::Statement q =
            c.prepare(QStringLiteral("SELECT name_1, name_2, category_id, typeof(name_2) FROM medicines WHERE id = ?"));
        q.bind(1, id);
        // An id without a row gives an empty Stored. Its categoryId then looks the same as a
        // stored NULL, so check another member too when the row itself is in question.
        if (!q.step())
            return {};
        return {q.text(0), q.isNull(1) ? QVariant() : QVariant(q.text(1)),
                q.isNull(2) ? QVariant() : QVariant(q.integer(2)), q.text(3)};
    }

    ui::SuggestionBox *filterBox() const
    {
        return m_screen->findChild<ui::SuggestionBox *>(QStringLiteral("categoryFilterBox"));
    }
    QLineEdit *searchBox() const { return m_screen->findChild<QLineEdit *>(QStringLiteral("searchBox")); }

    // Clicks a button of the card with this id, or its checkbox when the action is empty. The id
    // is turned into a row at each call, because rows move with searches, filters and reloads.
    void click(qint64 id, const QString &action)
    {
        ui::CardListView *view = m_screen->listView();
        const int row = view->cardModel()->shownRowOf(id);
        const QRect r = action.isEmpty() ? view->checkboxRect(row) : view->buttonRect(row, action);
        QVERIFY(r.isValid());
        // The event goes to the viewport, not the view, since the viewport is the widget that
        // receives mouse events in a scroll area.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The dialog is looked up straight after the click, with no wait. It has to be open once the
    // click returns, and must not block in an event loop of its own.
    ui::CardEditDialog *editDialogOf(qint64 id)
    {
        click(id, QStringLiteral("edit"));
        return test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
    }

    // Saves the open dialog and waits for the reload and its success message.
    // The rows shown once the search typed last is read.
    QList<qint64> shown()
    {
        (void)QTest::qWaitFor([this] { return !m_screen->isSearching(); });
        // The result of the wait is dropped on purpose: after a timeout the ids are returned as
        // they stand, and the caller's comparison decides.
        return m_screen->shownIds();
    }

    void saveAndConfirm(ui::CardEditDialog *dialog)
    {
        // Taken before the click so that no reload is missed. After init() it is 1, so a first
        // save must bring the count to 2.
        const int loads = m_loads;
        dialog->saveButton()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog")));
        QTRY_COMPARE(m_loads, loads + 1);
        // Looked up once, without retrying: the message must be up by the time the reload has
        // finished.
        ui::MessageDialog *message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        QVERIFY(message);
        QCOMPARE(message->titleText(), i18n::tr("success_title"));
        message->button()->click();
    }

    // Finished loads of m_screen in the current test. Tests compare it with an earlier value to
    // wait for one particular reload.
    int m_loads = 0;

private slots:
    void initTestCase()
    {
        test::initUiTests();
        m_template = test::createClinic(m_env.path(QStringLiteral("template.db")), QStringLiteral("doctor"),
                                        QStringLiteral("pw"));
    }

    void init()
    {
        seed();
        m_loads = 0;
        m_screen = std::make_unique<ui::MedicinesScreen>(m_db);
        // Connected after construction, so the first load has to finish later, from the event
        // loop; a load finished inside the constructor would leave the count at 0 and fail the
        // wait below.
        connect(m_screen.get(), &ui::CardListPage::loadFinished, this, [this] { ++m_loads; });
        // A fixed size gives the cards room to be laid out, and click() needs valid rectangles to
        // aim at.
        m_screen->resize(1000, 700);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        QTRY_COMPARE(m_loads, 1);
    }
    void cleanup() { m_screen.reset(); }

    void cardTexts_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category"); // empty: not specified
        QTest::newRow("both names") << qint64(1) << "Amoxicillin (Amoxil)"
                                    << "Antibiotics";
        QTest::newRow("empty second name") << qint64(2) << "Paracetamol"
                                           << "Painkillers";
        QTest::newRow("no second name, no category") << qint64(3) << "Ibuprofen"
                                                     << "";
        // A category id without a row reads the same on the card as no category at all.
        QTest::newRow("category gone") << qint64(4) << "Cetirizine (Zyrtec)"
                                       << "";
    }
    void cardTexts()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(QString, category);
        const QModelIndex index =
            m_screen->listView()->model()->index(m_screen->listView()->cardModel()->shownRowOf(id), 0);
        QCOMPARE(index.data(ui::CardListModel::TitleRole).toString(), title);
        // The expected text is built from the translations, so the check holds in whichever
        // language is active.
        QCOMPARE(index.data(ui::CardListModel::SubtitleRole).toString(),
                 i18n::tr("category_label_prefix") + QStringLiteral(": ")
                     + (category.isEmpty() ? i18n::tr("not_specified") : category));
    }

    void searchMatchesEitherName()
    {
        // Without a search or filter all five are shown, the highest id first.
        QCOMPARE(shown(), (QList<qint64>{5, 4, 3, 2, 1}));
        // Found only through the second name, Zyrtec, and in another letter case. The next search
        // does the same with capitals, and the one after it matches the middle of a Pashto name.
        searchBox()->setText(QStringLiteral("zyr"));
        QCOMPARE(shown(), QList<qint64>{4});
        searchBox()->setText(QStringLiteral("AMOX"));
        QCOMPARE(shown(), QList<qint64>{1});
        searchBox()->setText(QStringLiteral("سیټ"));
        QCOMPARE(shown(), QList<qint64>{5});
        searchBox()->setText(QStringLiteral("cin)")); // no match across the two names
        QVERIFY(shown().isEmpty());
    }

    void categoryFilter()
    {
        ui::SuggestionBox *box = filterBox();
        QCOMPARE(box->entryCount(), 3);
        box->setText(QStringLiteral("anti"));
        // The case of the typed text does not matter, and both twins are offered, id 3 before id
        // 1.
        QCOMPARE(box->matchingLabels(), (QStringList{"antibiotics", "Antibiotics"}));

        // Typing a whole name does not filter; choosing does.
        box->setText(QStringLiteral("Painkillers"));
        QCOMPARE(shown().size(), 5);
        QVERIFY(!m_screen->filterCategory());
        QVERIFY(box->chooseLabel(QStringLiteral("Painkillers")));
        QCOMPARE(m_screen->filterCategory(), std::optional<qint64>(2));
        // Medicines 5 and 2 are the two in category 2.
        QCOMPARE(shown(), (QList<qint64>{5, 2}));
        searchBox()->setText(QStringLiteral("PARA"));
        // Search and filter apply together: of 5 and 2, only Paracetamol contains the typed
        // letters, as the name of 5 is in Pashto script.
        QCOMPARE(shown(), QList<qint64>{2});
        searchBox()->clear();

        // Other typing keeps the filter; deleting the text removes it.
        box->backspace();
        // The box no longer holds a whole label, yet category 2 still filters. Only an empty box
        // lifts it, as the next step shows.
        QCOMPARE(shown(), (QList<qint64>{5, 2}));
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QVERIFY(!m_screen->filterCategory());
        QCOMPARE(shown().size(), 5);

        // Exact label, exact category: the lower-case twin has no medicines.
        QVERIFY(box->chooseLabel(QStringLiteral("Antibiotics")));
        QCOMPARE(shown(), QList<qint64>{1});
        QVERIFY(box->chooseLabel(QStringLiteral("antibiotics")));
        QVERIFY(shown().isEmpty());

        // The filter survives the reload after a save.
        QVERIFY(box->chooseLabel(QStringLiteral("Painkillers")));
        m_screen->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
        auto *dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        dialog->findChild<QLineEdit *>(QStringLiteral("name1Box"))->setText(QStringLiteral("Naproxen"));
        // Chosen so that the new medicine passes the active filter; without a category it would
        // not be among the ids expected below.
        QVERIFY(dialog->findChild<ui::SuggestionBox *>(QStringLiteral("categoryBox"))
                    ->chooseLabel(QStringLiteral("Painkillers")));
        saveAndConfirm(dialog);
        // Naproxen got id 6 and leads the list. Medicines 1, 3 and 4 are still left out, so the
        // reload applied the filter again.
        QCOMPARE(shown(), (QList<qint64>{6, 5, 2}));
        QCOMPARE(box->text(), QStringLiteral("Painkillers"));

        // Gives the clear button both a search text and a filter to remove. The count of 6 at the
        // end is the five seeded medicines and Naproxen.
        searchBox()->setText(QStringLiteral("x"));
        m_screen->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
        QVERIFY(searchBox()->text().isEmpty());
        QVERIFY(box->text().isEmpty());
        QVERIFY(!m_screen->filterCategory());
        QCOMPARE(shown().size(), 6);
    }

    // The chosen category of the dialog: kept when untouched, cleared with the box, never
    // taken from typed text.
    void dialogCategory_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("action"); // keep, type, clear, choose
        QTest::addColumn<QVariant>("categoryId");
        QTest::newRow("untouched keeps it") << qint64(1) << "keep" << QVariant(qint64(1));
        // The box reads Painkillers when saved, but without a choice category 1 stays.
        QTest::newRow("typed text is not a choice") << qint64(1) << "type" << QVariant(qint64(1));
        QTest::newRow("cleared box, no category") << qint64(1) << "clear" << QVariant();
        QTest::newRow("chosen entry") << qint64(3) << "choose" << QVariant(qint64(2));
        // The box opens empty here, as it would for no category. Saving must still write 99 back,
        // so an empty box alone does not mean that the user cleared it.
        QTest::newRow("gone category untouched") << qint64(4) << "keep" << QVariant(qint64(99));
    }
    void dialogCategory()
    {
        QFETCH(qint64, id);
        QFETCH(QString, action);
        QFETCH(QVariant, categoryId);
        ui::CardEditDialog *dialog = editDialogOf(id);
        QVERIFY(dialog);
        auto *category = dialog->findChild<ui::SuggestionBox *>(QStringLiteral("categoryBox"));
        // Only medicine 1 has a category that can be named: 3 has none and the one of 4 is gone.
        QCOMPARE(category->text(), id == 1 ? QStringLiteral("Antibiotics") : QString());
        if (action == QLatin1String("type"))
            category->setText(QStringLiteral("Painkillers"));
        else if (action == QLatin1String("clear"))
            category->clear();
        else if (action == QLatin1String("choose"))
            QVERIFY(category->chooseLabel(QStringLiteral("Painkillers")));
        // Read before the save, to show that a change of category leaves the name alone.
        const QString name1 = stored(id).name1;
        saveAndConfirm(dialog);
        QCOMPARE(stored(id).categoryId, categoryId);
        QCOMPARE(stored(id).name1, name1);
    }

    void secondNameIsStoredAsText()
    {
        ui::CardEditDialog *dialog = editDialogOf(1);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("name2Box"))->text(), QStringLiteral("Amoxil"));
        dialog->findChild<QLineEdit *>(QStringLiteral("name1Box"))->setText(QStringLiteral(" Amoxicillin 500 "));
        // Spaces only: trimmed to nothing and stored as an empty string, not as NULL. The first
        // name loses its outer spaces but keeps the inner one.
        dialog->findChild<QLineEdit *>(QStringLiteral("name2Box"))->setText(QStringLiteral("   "));
        saveAndConfirm(dialog);
        QCOMPARE(stored(1).name1, QStringLiteral("Amoxicillin 500"));
        // A stored NULL would come back as an invalid QVariant, which differs from one holding an
        // empty string.
        QCOMPARE(stored(1).name2, QVariant(QString()));
        QCOMPARE(stored(1).name2Type, QStringLiteral("text"));

        m_screen->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
        dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        // The second name and the category are left untouched. The new row, id 6, therefore gets
        // '' for the name but NULL for the category.
        dialog->findChild<QLineEdit *>(QStringLiteral("name1Box"))->setText(QStringLiteral("Amoxicillin 500"));
        saveAndConfirm(dialog);
        QCOMPARE(stored(6).name2Type, QStringLiteral("text")); // duplicates are allowed
        QCOMPARE(stored(6).categoryId, QVariant());
        // The newest medicine is in row 0, and an empty second name adds no brackets to the title.
        QCOMPARE(m_screen->listView()->model()->index(0, 0).data(ui::CardListModel::TitleRole).toString(),
                 QStringLiteral("Amoxicillin 500"));
    }

    void deleteShowsSuccess()
    {
        // An empty action means the checkbox, so these two clicks select medicines 1 and 2.
        click(1, QString());
        click(2, QString());
        const int loads = m_loads;
        m_screen->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"))->click();
        test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))->yesButton()->click();
        ui::MessageDialog *message = nullptr;
        // Retried, because the message may come up only after the deletion has ended. The inner
        // brackets keep the assignment a deliberate condition.
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Info);
        QCOMPARE(message->titleText(), i18n::tr("success_title"));
        QCOMPARE(message->messageText(), i18n::tr("medicines_deleted_success"));
        QTRY_COMPARE(m_loads, loads + 1);
        QCOMPARE(m_screen->shownIds(), (QList<qint64>{5, 4, 3}));
        // The deleted ids must not stay selected after the reload, or a later deletion would still
        // count them.
        QVERIFY(m_screen->selectedIds().isEmpty());
        message->button()->click();
    }

    void tabOrderFollowsReadingOrder()
    {
        QStringList order;
        // The focus chain is a ring, so the walk ends when it is back at the screen. It also holds
        // widgets that Tab skips; the condition keeps visible descendants that accept Tab focus.
        for (QWidget *w = m_screen->nextInFocusChain(); w != m_screen.get(); w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_screen.get()) && m_screen->isAncestorOf(w))
                order << w->objectName();
        QCOMPARE(order, (QStringList{"importButton", "exportButton", "addButton", "searchBox", "categoryFilterBox",
                                     "clearButton", "selectAllCheckBox", "cardList"}));
    }

    // The categories are read for the filter when the medicines cannot be; the failure is
    // shown above the list, not an empty list.
    void failedQueryKeepsCategories()
    {
        {
            // The inner block closes this connection before the new screen reads the file.
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            c.exec(QStringLiteral("DROP TABLE medicines; INSERT INTO categories (name) VALUES ('Vitamins')"));
        }
        // Leaves no older line that last() below could mistake for this failure.
        diagnostics::clearRecentLines();
        // A second screen is needed, since m_screen had already loaded the medicines before the
        // table was dropped.
        ui::MedicinesScreen screen(m_db);
        QTRY_VERIFY(!screen.isLoading());
        QVERIFY(diagnostics::recentLines().last().startsWith(QStringLiteral("Error loading medicines: no such table")));
        auto *box = screen.findChild<ui::SuggestionBox *>(QStringLiteral("categoryFilterBox"));
        // The three seeded categories and Vitamins, which is the newest and so stands first.
        QTRY_COMPARE(box->entryCount(), 4);
        QCOMPARE(box->entryAt(0).label, QStringLiteral("Vitamins"));
        QVERIFY(screen.shownIds().isEmpty());
        QVERIFY(screen.noticeText().startsWith(i18n::tr("list_read_failed")));
        QVERIFY(screen.noticeText().contains(QStringLiteral("no such table")));
    }
};

int main(int argc, char **argv)
{
    // Created before the test object and so destroyed after it: widgets need a live QApplication.
    QApplication app(argc, argv);
    TestMedicinesScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_medicines_screen.moc"
