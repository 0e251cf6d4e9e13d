/*
 * Follows what the startup checks do with clinic files that are damaged, newer than the program or
 * sound. A test builds a clinic in its own environment, spoils it if needed and hands its path to
 * startClinicChecks. The outcome arrives through the event loop as a dialog, a callback that shows
 * the read-only bar, or a new backup, so the tests poll for it. The read-only state belongs to the
 * path, which is why the bar and the catalogue store agree on it. The clock and any earlier backup
 * have to be in place before the checks start.
 */
#include "app/clinic_checks.h"
#include "app/my_app.h"
#include "app/read_only_bar.h"
#include "data/catalogue_store.h"
#include "core/log.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/clinic_backup.h"
#include "data/clinic_health.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace kavoru;

// Qt Test runs the slots in the order they stand here. A slot that needs a clinic makes its own
// environment and file, so damage done in one is not carried into the next.
class TestDamagedClinic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::initUiTests(); }

    // A file with its last kilobyte cut off: the user is told and pointed at the newest copy,
    // the log has the check's text, and the damaged file is neither written nor copied.
    void damagedFileIsReported()
    {
        test::TestEnvironment env;
        const QString path = test::createClinic(env.path("clinic.db"), "doctor", "secret");
        {
            // The scope closes this connection before the file is cut. The recursive query counts
            // from 1 to 903: the row with i = 902 still yields one more, 903 does not.
            db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenExisting);
            connection.exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 903) "
                               "INSERT INTO medicines (name_1, name_2) SELECT 'Medicine ' || i, 'Other ' || i FROM n"));
        }
        // Taken while the file is still sound and dated the day before the clock set below, so
        // this is the copy the message has to name and the restore has to use.
        const QString earlier = data::backupIfDue(path, data::backupsFolder(), QDate(2026, 12, 14)).path;
        QVERIFY(QFileInfo::exists(earlier));
        {
            QFile file(path);
            // Only the tail goes. The SQLite header at the start stays whole, so the file still
            // looks like a database and the damage has to be found by checking its content.
            QVERIFY(file.resize(file.size() - 1024));
        }
        const qint64 size = QFileInfo(path).size();
        // The date is one day after the backup, so a new copy would be due. That the list of
        // copies stays the same further down therefore shows that the damaged file was passed
        // over. The time also goes into the name the restore gives that file.
        seams::setNow([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0)); });

        auto owner = std::make_unique<QWidget>();
        auto *bar = new ui::ReadOnlyBar(path, owner.get());
        owner->show();
        // The callback is how the checks ask for the bar; they are not handed the bar itself.
        ui::startClinicChecks(owner.get(), path, [bar] { bar->show(); });
        ui::MessageDialog *message = nullptr;
        // The assignment inside the macro keeps the pointer from the attempt that succeeded. The
        // inner parentheses mark it as meant, not as a mistyped comparison.
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Error);
        QCOMPARE(message->titleText(), i18n::tr("clinic_damaged_title"));
        QVERIFY(message->messageText().startsWith(i18n::tr("clinic_damaged_msg")));
        // The copy's path is one left-to-right run in any language.
        QVERIFY2(message->messageText().contains(pathInSentence(earlier)), qPrintable(message->messageText()));
        // Together with the two checks above this fixes the order of the text: what happened,
        // where the copy is, and that the clinic is only read.
        QVERIFY(message->messageText().endsWith(i18n::tr("clinic_damaged_read_only_note")));
        message->button()->click();

        // From now on the clinic is only read: the bar says why, a save says why it fails.
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), i18n::tr("read_only_banner"));
        QVERIFY(test::controlsWithoutAccessibleName(bar).isEmpty());
        // failureOf turns the exception of the refused save into a value, so an empty optional
        // would mean that the category was written.
        const std::optional<Failure> refused =
            failureOf([&] { CatalogueStore::addCategory(path, QStringLiteral("new")); });
        QVERIFY(refused);
        QCOMPARE(refused->cause, FailureCause::KeptReadOnly);
        QCOMPARE(refused->message(), i18n::tr("error_cause_kept_read_only"));

        const QStringList damaged = diagnostics::recentLines().filter(QStringLiteral("Clinic file damaged: "));
        QCOMPARE(damaged.size(), 1);
        // The wording depends on what the cut has hit, so either of the two texts will do.
        QVERIFY(damaged.first().contains(QStringLiteral("out of order"))
                || damaged.first().contains(QStringLiteral("malformed")));
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(data::backupsOf(path, data::backupsFolder()), QStringList{earlier});

        // Restoring puts the newest sound copy in place and keeps the damaged file beside it.
        QFile damagedFile(path);
        // Read before the restore, because afterwards the path holds the sound copy. The file is
        // closed again as well, since Windows may refuse to move a file that is open.
        QVERIFY(damagedFile.open(QIODevice::ReadOnly));
        const QByteArray damagedBytes = damagedFile.readAll();
        damagedFile.close();
        bar->findChild<QPushButton *>(QStringLiteral("restoreBackupButton"))->click();
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Success);
        message->button()->click();
        QVERIFY(!bar->isVisible());
        QVERIFY(!db::isKeptReadOnly(path));
        // The name carries the clock's 15 December 2026, 08:00:00 as 20261215-080000.
        const QString aside = QFileInfo(path).absolutePath() + QStringLiteral("/clinic.damaged-20261215-080000.db");
        QFile keptFile(aside);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), damagedBytes);
        QCOMPARE(data::quickCheck(path).status, data::HealthReport::Status::Ok);
        // The same call that was refused above. It throws when it fails, so returning at all is
        // the proof that writing works again.
        CatalogueStore::addCategory(path, QStringLiteral("after restore"));
        QCOMPARE(diagnostics::recentLines().filter(QStringLiteral("Clinic file restored: ")).size(), 1);
    }

    // Going on writing into a damaged file is a choice the user confirms, and it is logged.
    void goOnWritingIsConfirmedAndLogged()
    {
        test::TestEnvironment env;
        const QString path = test::createClinic(env.path("clinic.db"), "doctor", "secret");
        // The state is set by hand, so the bar can be tested on a sound file without running the
        // checks.
        db::keepReadOnly(path, true);
        auto owner = std::make_unique<QWidget>();
        auto *bar = new ui::ReadOnlyBar(path, owner.get());
        owner->show();
        bar->show();
        bar->findChild<QPushButton *>(QStringLiteral("goOnWritingButton"))->click();
        ui::ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = test::findTopLevel<ui::ConfirmDialog>("confirmDialog")));
        QVERIFY(db::isKeptReadOnly(path)); // nothing changes before the answer
        confirm->accept();
        // Lifting the state may take a few turns of the event loop after the answer, so this
        // polls, and the bar is looked at only afterwards.
        QTRY_VERIFY(!db::isKeptReadOnly(path));
        QVERIFY(!bar->isVisible());
        QCOMPARE(diagnostics::recentLines().filter(QStringLiteral("chose to go on writing")).size(), 1);
        CatalogueStore::addCategory(path, QStringLiteral("written"));
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("KAVORU_SHOTS"))
            QSKIP("set KAVORU_SHOTS to a folder to write screenshots");
        const QString dir = qEnvironmentVariable("KAVORU_SHOTS");
        test::TestEnvironment env;
        const QString path = test::createClinic(env.path("clinic.db"), "doctor", "secret");
        // Made before the damage, so that there is a sound copy when the message is built.
        data::backupIfDue(path, data::backupsFolder(), QDate(2026, 12, 14));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Bytes 1024 to 3071 are overwritten. The header lies before them and the length of
            // the file does not change.
            file.seek(1024);
            file.write(QByteArray(2048, '\xff'));
        }
        // The file stays damaged through all three passes, so the message comes up anew in each
        // language.
        for (const char *lang : {"en", "ps", "fa"}) {
            ui::MyApp::setLanguage(QString::fromLatin1(lang));
            auto owner = std::make_unique<QWidget>();
            owner->resize(900, 500);
            auto *layout = new QVBoxLayout(owner.get());
            auto *bar = new ui::ReadOnlyBar(path, owner.get());
            layout->addWidget(bar);
            layout->addStretch();
            owner->show();
            ui::startClinicChecks(owner.get(), path, [bar] { bar->show(); });
            ui::MessageDialog *message = nullptr;
            QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
            // Gives the dialog time to be laid out and painted before it is grabbed.
            QTest::qWait(100);
            test::saveScreenshot(message,
                                 QStringLiteral("%1/damaged_message_%2.png").arg(dir, QString::fromLatin1(lang)));
            message->button()->click();
            // The old dialog has to be gone, or the next pass could find it in place of its own.
            QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>("messageDialog"));
            test::saveScreenshot(owner.get(),
                                 QStringLiteral("%1/read_only_bar_%2.png").arg(dir, QString::fromLatin1(lang)));
            // The path is the same in each pass, so the state is lifted to let the next one start
            // as the first did.
            db::keepReadOnly(path, false);
        }
        // The language holds for the whole program, and the slots that follow would inherit the
        // last one, "fa".
        ui::MyApp::setLanguage(QStringLiteral("en"));
    }

    // A clinic saved by a newer program: the user is told it is only read, a write fails with
    // that cause, and the clinic keeps its version.
    void newerClinicIsSaidToBeOnlyRead()
    {
        test::TestEnvironment env;
        const QString path = test::createClinic(env.path("newer.db"), "doctor", "secret");
        // The connection is a temporary that ends with this statement, so the checks open the file
        // afresh and meet a version one above the program's own.
        db::Connection::open(path, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::kSchemaVersion + 1));
        auto owner = std::make_unique<QWidget>();
        owner->show();
        ui::startClinicChecks(owner.get(), path);
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->titleText(), i18n::tr("clinic_newer_title"));
        QCOMPARE(message->messageText(), i18n::tr("error_cause_newer_schema"));
        message->button()->click();
        try {
            CatalogueStore::addCategory(path, QStringLiteral("Antibiotics"));
            // Reached only if the save did not throw.
            QFAIL("a newer clinic was written");
        } catch (const DbError &error) {
            QCOMPARE(error.cause(), FailureCause::NewerSchema);
            // Rebuilding the failure from the exception gives the very text the startup message
            // showed, so both places explain it alike.
            QCOMPARE((Failure{error.cause(), error.message()}.message()), i18n::tr("error_cause_newer_schema"));
        }
        // Read back from the file, to show that neither the checks nor the refused save set the
        // version back.
        QCOMPARE(db::Connection::open(path, db::Connection::Mode::OpenExisting)
                     .scalar(QStringLiteral("PRAGMA user_version")),
                 qint64(schema::kSchemaVersion + 1));
    }

    // A sound file: no message, and the day's copy is made.
    void soundFileIsBackedUp()
    {
        test::TestEnvironment env;
        const QString path = test::createClinic(env.path("clinic.db"), "doctor", "secret");
        // Fixes the day that the name of the copy must end with.
        seams::setNow([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0)); });
        auto owner = std::make_unique<QWidget>();
        owner->show();
        ui::startClinicChecks(owner.get(), path);
        QTRY_COMPARE(data::backupsOf(path, data::backupsFolder()).size(), 1);
        QVERIFY(data::backupsOf(path, data::backupsFolder()).first().endsWith("-2026-12-15.db"));
        // A message would come through the event loop, so it gets a little time to appear before
        // its absence is checked.
        QTest::qWait(50);
        QVERIFY(!test::findTopLevel<ui::MessageDialog>("messageDialog"));
        QVERIFY(diagnostics::recentLines().isEmpty());
    }
};

QTEST_MAIN(TestDamagedClinic)
#include "test_damaged_clinic.moc"
