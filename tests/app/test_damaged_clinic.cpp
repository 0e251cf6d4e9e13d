#include "app/clinic_checks.h"
#include "core/log.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/clinic_backup.h"
#include "data/sqlite_connection.h"
#include "support/ui_test_support.h"
#include "widgets/message_dialog.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace kavoru;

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
            db::Connection connection =
                db::Connection::open(path, db::Connection::Mode::OpenExisting);
            connection.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 903) "
                "INSERT INTO medicines (name_1, name_2) SELECT 'Medicine ' || i, 'Other ' || i FROM n"));
        }
        const QString earlier =
            data::backupIfDue(path, data::backupsFolder(), QDate(2026, 12, 14)).path;
        QVERIFY(QFileInfo::exists(earlier));
        {
            QFile file(path);
            QVERIFY(file.resize(file.size() - 1024));
        }
        const qint64 size = QFileInfo(path).size();
        seams::setNow([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0)); });

        auto owner = std::make_unique<QWidget>();
        owner->show();
        ui::startClinicChecks(owner.get(), path);
        ui::MessageDialog *message = nullptr;
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>("messageDialog")));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Error);
        QCOMPARE(message->titleText(), i18n::tr("clinic_damaged_title"));
        QVERIFY(message->messageText().startsWith(i18n::tr("clinic_damaged_msg")));
        QVERIFY2(message->messageText().endsWith(QDir::toNativeSeparators(earlier)),
                 qPrintable(message->messageText()));
        message->button()->click();

        const QStringList damaged =
            diagnostics::recentLines().filter(QStringLiteral("Clinic file damaged: "));
        QCOMPARE(damaged.size(), 1);
        QVERIFY(damaged.first().contains(QStringLiteral("out of order"))
                || damaged.first().contains(QStringLiteral("malformed")));
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(data::backupsOf(path, data::backupsFolder()), QStringList{earlier});
    }

    // A sound file: no message, and the day's copy is made.
    void soundFileIsBackedUp()
    {
        test::TestEnvironment env;
        const QString path = test::createClinic(env.path("clinic.db"), "doctor", "secret");
        seams::setNow([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0)); });
        auto owner = std::make_unique<QWidget>();
        owner->show();
        ui::startClinicChecks(owner.get(), path);
        QTRY_COMPARE(data::backupsOf(path, data::backupsFolder()).size(), 1);
        QVERIFY(data::backupsOf(path, data::backupsFolder()).first().endsWith("-2026-12-15.db"));
        QTest::qWait(50);
        QVERIFY(!test::findTopLevel<ui::MessageDialog>("messageDialog"));
        QVERIFY(diagnostics::recentLines().isEmpty());
    }
};

QTEST_MAIN(TestDamagedClinic)
#include "test_damaged_clinic.moc"
