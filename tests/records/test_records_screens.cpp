// The prescriptions list and the special prescriptions on a real clinic file: searching,
// selection, deleting, bookmarking, opening a prescription and the CSV exchange.
#include "core/preferences.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "prescription/prescription_design_screen.h"
#include "prescription/prescription_workflow.h"
#include "records/prescriptions_list_screen.h"
#include "records/special_prescriptions_screen.h"
#include "support/ui_test_support.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace kavoru;

class TestRecordsScreens : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_template;
    QString m_db;
    int m_files = 0;
    int m_loads = 0;

    // 1 Ahmad Khan / Flu   2 (no name) / Cough   3 "Mahmood " / flu fever   4 Zarmina / (none)
    void seed()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_files));
        QVERIFY(QFile::copy(m_template, m_db));
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        c.exec(QStringLiteral(
            "INSERT INTO prescriptions (patient_name, diagnosis, visit_date) VALUES "
            "('Ahmad Khan', 'Flu', '1403/01/02'), (NULL, 'Cough', NULL), "
            "('Mahmood ', 'flu fever', '1403/05/06'), ('Zarmina', NULL, '1403/07/08');"
            "INSERT INTO prescription_items (prescription_id, medicine_name) VALUES (1, 'Amoxicillin')"));
    }

    template <typename Screen>
    std::unique_ptr<Screen> show()
    {
        m_loads = 0;
        auto screen = std::make_unique<Screen>(m_db);
        connect(screen.get(), &ui::CardListPage::loadFinished, this, [this] { ++m_loads; });
        screen->resize(1000, 700);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        if (!QTest::qWaitFor([this] { return m_loads == 1; }))
            return nullptr;
        return screen;
    }

    static void click(ui::CardListPage *screen, qint64 id, const QString &action)
    {
        ui::CardListView *view = screen->listView();
        const int row = view->cardModel()->shownRowOf(id);
        QVERIFY(row >= 0);
        const QRect r = action.isEmpty() ? view->checkboxRect(row) : view->buttonRect(row, action);
        QVERIFY(r.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    static QString subtitle(ui::CardListPage *screen, qint64 id, int role = ui::CardListModel::SubtitleRole)
    {
        ui::CardListView *view = screen->listView();
        return view->model()->index(view->cardModel()->shownRowOf(id), 0).data(role).toString();
    }

    static ui::MessageDialog *takeMessage()
    {
        ui::MessageDialog *message = nullptr;
        if (!QTest::qWaitFor([&] {
                return (message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
            }))
            return nullptr;
        return message;
    }

    static qint64 count(const QString &db, const QString &table)
    {
        return db::Connection::open(db, db::Connection::Mode::OpenExisting)
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        m_template = test::createClinic(m_env.path(QStringLiteral("template.db")),
                                        QStringLiteral("doctor"), QStringLiteral("pw"));
    }
    void init() { seed(); }
    void cleanup()
    {
        ui::filedialogs::clearTestState();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void search_data()
    {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("none") << "" << "" << QList<qint64>{4, 3, 2, 1};
        QTest::newRow("case, middle of the name") << "AHM" << "" << QList<qint64>{3, 1};
        QTest::newRow("trailing space is kept") << "mahmood " << "" << QList<qint64>{3};
        QTest::newRow("trailing space finds no one without it") << "khan " << "" << QList<qint64>{};
        QTest::newRow("absent name fails any patient text") << "a" << "cough" << QList<qint64>{};
        QTest::newRow("absent diagnosis passes an empty box") << "zar" << "" << QList<qint64>{4};
        QTest::newRow("both boxes") << "ahmad" << "FLU" << QList<qint64>{1};
    }
    void search()
    {
        QFETCH(QString, patient);
        QFETCH(QString, diagnosis);
        QFETCH(QList<qint64>, shown);
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        QCOMPARE(subtitle(screen.get(), 2, ui::CardListModel::TitleRole), i18n::tr("nameless_patient"));
        QCOMPARE(subtitle(screen.get(), 4),
                 i18n::tr("diagnosis_label_prefix") + ": - | " + i18n::tr("date_label") + ": 1403/07/08");
        screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(patient);
        screen->findChild<QLineEdit *>(QStringLiteral("diagnosisSearchBox"))->setText(diagnosis);
        QCOMPARE(screen->shownIds(), shown);
        auto *selectAll = screen->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox"));
        QCOMPARE(selectAll->isVisibleTo(screen.get()), !shown.isEmpty());
        screen->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
        QCOMPARE(screen->shownIds().size(), 4);
    }

    void hiddenSelectionIsDeletedToo()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        {
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            c.exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) "
                                  "VALUES ('Flu plan', 1)"));
        }
        click(screen.get(), 1, {});
        auto *patient = screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"));
        patient->setText(QStringLiteral("zar"));
        QCOMPARE(screen->shownIds(), QList<qint64>{4});
        auto *selectAll = screen->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox"));
        QVERIFY(selectAll->isChecked()); // one selected, one shown: the counts are compared
        selectAll->click(); // unticking empties the selection, the hidden row included
        QVERIFY(screen->selectedIds().isEmpty());
        selectAll->click(); // ticking selects the shown rows only
        QCOMPARE(screen->selectedIds(), QList<qint64>{4});

        // Rows hidden by the search stay selected and are deleted with the others.
        patient->clear();
        click(screen.get(), 1, {});
        patient->setText(QStringLiteral("nobody"));
        QVERIFY(!selectAll->isVisibleTo(screen.get()));
        auto *deleteSelected = screen->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));
        QVERIFY(deleteSelected->isVisibleTo(screen.get()));
        QVERIFY(deleteSelected->text().endsWith(QStringLiteral(" (2)")));
        deleteSelected->click();
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->titleText(), i18n::tr("bulk_delete_presc_title"));
        confirm->yesButton()->click();
        QTRY_COMPARE(m_loads, 2);
        QVERIFY(screen->selectedIds().isEmpty());
        QCOMPARE(count(m_db, QStringLiteral("prescriptions")), qint64(2));
        QCOMPARE(count(m_db, QStringLiteral("prescription_items")), qint64(1)); // lines stay

        // A card's delete asks for that row alone; cancelling leaves it selected.
        patient->clear();
        click(screen.get(), 3, {});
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
        QCOMPARE(subtitle(special.get(), 1),
                 i18n::tr("patient_name_label") + ": " + i18n::tr("original_deleted") + " | "
                     + i18n::tr("date_label") + ": -");
        // It matches a title search, and a patient search only while that box is empty.
        special->findChild<QLineEdit *>(QStringLiteral("titleSearchBox"))->setText(QStringLiteral("FLU"));
        QCOMPARE(special->shownIds(), QList<qint64>{1});
        special->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"))->setText(QStringLiteral("a"));
        QVERIFY(special->shownIds().isEmpty());
    }

    void addToSpecial()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        for (int round = 0; round < 2; ++round) {
            click(screen.get(), 3, QString(ui::PrescriptionsListScreen::kSpecialAction));
            ui::CardEditDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"))));
            auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"));
            QCOMPARE(box->text(), QStringLiteral("flu fever")); // the diagnosis is proposed
            QTRY_VERIFY(box->hasFocus());
            box->setText(QStringLiteral("   "));
            dialog->saveButton()->click();
            QTest::qWait(50);
            QVERIFY(dialog->isVisible()); // only spaces: nothing happens
            box->setText(QStringLiteral("  Winter flu "));
            dialog->saveButton()->click();
            ui::MessageDialog *message = takeMessage();
            QVERIFY(message);
            QCOMPARE(message->titleText(), i18n::tr("success_title"));
            QCOMPARE(message->messageText(), i18n::tr("added_to_special_success"));
            message->button()->click();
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
        QCOMPARE(count(m_db, QStringLiteral("prescriptions")), qint64(4));

        // A failed rename shows the error bar.
        db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON special_prescriptions "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        click(screen.get(), 1, QString(ui::CardListPage::kEditAction));
        dialog = test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog"));
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->setText(QStringLiteral("New"));
        dialog->saveButton()->click();
        QTRY_VERIFY(screen->errorText().contains(QStringLiteral("refused")));
        // Its red box comes from its style class.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("errorBar"))->property("kvClass").toString(),
                 QStringLiteral("errorBar"));
        QVERIFY(!test::findTopLevel<ui::CardEditDialog>(QStringLiteral("cardEditDialog")));
    }

    void openingShowsTheChosenDesignAndClosingReloads_data()
    {
        QTest::addColumn<int>("preference");
        QTest::addColumn<int>("design");
        QTest::newRow("absent") << -1 << 2;
        QTest::newRow("zero") << 0 << 2;
        QTest::newRow("seven") << 7 << 2;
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
        const QList<std::pair<ui::CardListPage *, QString>> openers{
            {list.get(), QString(ui::CardListPage::kEditAction)},
            {special.get(), QString(ui::SpecialPrescriptionsScreen::kOpenAction)}};
        for (const auto &[screen, action] : openers) {
            QPointer<ui::PrescriptionDesignScreen> page;
            auto connection = connect(screen, SIGNAL(pageOpened(QWidget *)), this, SLOT(takePage(QWidget *)));
            QVERIFY(connection);
            m_page = nullptr;
            click(screen, 1, action);
            QTRY_VERIFY(m_page);
            page = qobject_cast<ui::PrescriptionDesignScreen *>(m_page.data());
            QVERIFY(page);
            QCOMPARE(page->design(), design);
            QVERIFY(page->workflow()->prescriptionId() == std::optional<qint64>(1));
            disconnect(connection);

            // An edit made on the page shows after it closes.
            db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
                .exec(QStringLiteral("UPDATE prescriptions SET patient_name = 'Edited', "
                                     "visit_date = '1404/01/01' WHERE id = 1"));
            int loads = 0;
            auto counter = connect(screen, &ui::CardListPage::loadFinished, this, [&loads] { ++loads; });
            emit page->closed();
            QTRY_COMPARE(loads, 1);
            disconnect(counter);
            QVERIFY(subtitle(screen, 1).contains(QStringLiteral("1404/01/01")));
            delete page.data();
        }
        prefs::setSelectedDesign(2);
    }

    void csvRoundTripDoublesWithoutLines()
    {
        auto screen = show<ui::PrescriptionsListScreen>();
        QVERIFY(screen);
        const QString target = m_env.path(QStringLiteral("export%1.csv").arg(m_files));
        ui::filedialogs::queueAnswer(target);
        screen->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
        ui::MessageDialog *message = takeMessage();
        QVERIFY(message);
        QCOMPARE(message->messageText(), i18n::tr("export_presc_success_msg") + "\n" + target);
        message->button()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        const QList<ui::filedialogs::Request> requests = ui::filedialogs::takeRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().suggestedName, QStringLiteral("prescriptions_export.csv"));

        ui::filedialogs::queueAnswer(target);
        screen->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
        message = takeMessage();
        QVERIFY(message);
        QCOMPARE(message->messageText(), i18n::tr("import_presc_success_msg") + " (4)");
        QTRY_COMPARE(screen->shownIds().size(), 8);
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
            db::Statement add = c.prepare(QStringLiteral(
                "INSERT INTO prescriptions (patient_name, age, diagnosis, visit_date) VALUES (?, ?, ?, ?)"));
            const QStringList names{QStringLiteral("Ahmad Shah"), QStringLiteral("زرمینه احمدزۍ"),
                                    QStringLiteral("Fatima Noori"), QStringLiteral("محمد ولي"),
                                    QStringLiteral("Bilal Karimi")};
            const QStringList diagnoses{QStringLiteral("Acute bronchitis"), QStringLiteral("تبه او ټوخی"),
                                        QStringLiteral("Hypertension"), QStringLiteral("د معدې درد")};
            for (int i = 0; i < 26; ++i) {
                add.bind(1, names.at(i % names.size())).bind(2, QString::number(20 + i));
                add.bind(3, diagnoses.at(i % diagnoses.size()));
                add.bind(4, QStringLiteral("1403/%1/%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i, 2, 10, QLatin1Char('0')));
                add.run();
                add.reset();
            }
            c.exec(QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) VALUES "
                                  "('Winter flu plan', 5), ('د وینې فشار', 7), (NULL, 9), ('Lost one', 999)"));
        }
        for (const char *lang : {"en", "ps"}) {
            const QString code = QString::fromLatin1(lang);
            i18n::setLanguage(code, false);
            QApplication::setLayoutDirection(i18n::isRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
            auto list = show<ui::PrescriptionsListScreen>();
            QVERIFY(list);
            list->resize(1100, 720);
            click(list.get(), 29, {});
            QVERIFY(test::saveScreenshot(list.get(), QStringLiteral("%1/prescriptions_%2.png").arg(dir, code)));
            auto special = show<ui::SpecialPrescriptionsScreen>();
            QVERIFY(special);
            special->resize(1100, 720);
            QVERIFY(test::saveScreenshot(special.get(), QStringLiteral("%1/special_%2.png").arg(dir, code)));
        }
        i18n::setLanguage(QStringLiteral("en"), false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

public slots:
    void takePage(QWidget *page) { m_page = page; }

private:
    QPointer<QWidget> m_page;
};

QTEST_MAIN(TestRecordsScreens)
#include "test_records_screens.moc"
