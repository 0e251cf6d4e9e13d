#include "core/preferences.h"
#include "core/seams.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kavoru;

class TestPreferences : public QObject
{
    Q_OBJECT

    // The file as it is on the disk (another QSettings of this process would also show what
    // is not written yet).
    static QString fileText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void absentValues()
    {
        test::TestEnvironment env;
        QVERIFY(!prefs::locale());
        QVERIFY(prefs::recentDatabases().isEmpty());
        QVERIFY(!prefs::lastServerIp());
        QVERIFY(!prefs::lastShareFolder());
        QVERIFY(!prefs::lastNetworkFilePath());
        QCOMPARE(prefs::selectedDesign(), 2);
        QCOMPARE(prefs::isShamsi(), true);
        QVERIFY(!prefs::savedBackgroundImage());
        QVERIFY(!prefs::clinicLogo());
        QCOMPARE(prefs::networkSharingEnabled(), false);
    }

    // Values survive a new store object on the same file, with their types.
    void roundTrip()
    {
        test::TestEnvironment env;
        prefs::setRecentDatabases({QStringLiteral("clinic.db|C:/a, b/clinic.db")});
        prefs::setSelectedDesign(5);
        prefs::setIsShamsi(false);
        prefs::setLastNetworkFilePath(QStringLiteral(R"(\\192.168.1.10\share\x.db)"));
        prefs::setValue(QStringLiteral("design1_name_x"), 12.5);
        prefs::useFile(env.preferencesFile()); // reopen from disk
        QCOMPARE(prefs::recentDatabases(), QStringList{QStringLiteral("clinic.db|C:/a, b/clinic.db")});
        QCOMPARE(prefs::selectedDesign(), 5);
        QCOMPARE(prefs::isShamsi(), false);
        QCOMPARE(*prefs::lastNetworkFilePath(), QStringLiteral(R"(\\192.168.1.10\share\x.db)"));
        QCOMPARE(prefs::value(QStringLiteral("design1_name_x")).toDouble(), 12.5);
        prefs::removeLastNetworkFilePath();
        QVERIFY(!prefs::lastNetworkFilePath());
    }

    // A write is seen at once in this process, but the disk gets the writes of a moment
    // together: many keys are one sync, made by the event loop without a call to flush().
    void writesReachTheDiskInOneBatch()
    {
        test::TestEnvironment env;
        const auto onDisk = [&env] { return fileText(env.preferencesFile()); };
        prefs::setSelectedDesign(4);
        for (int i = 0; i < 50; ++i)
            prefs::setValue(QStringLiteral("design1_item%1_x").arg(i), i * 1.5);
        prefs::remove(QStringLiteral("design1_item0_x"));
        QCOMPARE(prefs::selectedDesign(), 4);
        QCOMPARE(prefs::value(QStringLiteral("design1_item49_x")).toDouble(), 73.5);
        QVERIFY(!prefs::contains(QStringLiteral("design1_item0_x")));
        // Nothing is written key by key on the calling thread.
        QVERIFY(!onDisk().contains(QStringLiteral("design1_item")));

        QTRY_VERIFY_WITH_TIMEOUT(onDisk().contains(QStringLiteral("design1_item49_x=73.5")), 5000);
        const QString written = onDisk();
        QVERIFY(written.contains(QStringLiteral("selected_design=4")));
        QVERIFY(!written.contains(QStringLiteral("design1_item0_x")));
    }

    // flush() writes at once; a new store on the file reads what was written.
    void flushWritesNow()
    {
        test::TestEnvironment env;
        prefs::setLocale(QStringLiteral("ps"));
        prefs::setIsShamsi(false);
        QVERIFY(!fileText(env.preferencesFile()).contains(QStringLiteral("locale")));
        prefs::flush();
        const QString written = fileText(env.preferencesFile());
        QVERIFY(written.contains(QStringLiteral("locale=ps")));
        QVERIFY(written.contains(QStringLiteral("is_shamsi=false")));
    }

    // Writes from worker threads land too (the batch is started on the application's thread).
    void writesFromWorkerThreads()
    {
        test::TestEnvironment env;
        QThreadPool pool;
        for (int i = 0; i < 8; ++i)
            pool.start([i] { prefs::setValue(QStringLiteral("design1_w%1").arg(i), i); });
        pool.waitForDone();
        QTRY_VERIFY_WITH_TIMEOUT(fileText(env.preferencesFile()).contains(QStringLiteral("design1_w7=7")), 5000);
        for (int i = 0; i < 7; ++i)
            QVERIFY(fileText(env.preferencesFile()).contains(QStringLiteral("design1_w%1=%1").arg(i)));
        prefs::useFile(env.preferencesFile()); // reopen from disk
        for (int i = 0; i < 8; ++i)
            QCOMPARE(prefs::value(QStringLiteral("design1_w%1").arg(i)).toInt(), i);
    }

    void unreadableValuesFallBack()
    {
        test::TestEnvironment env;
        prefs::setValue(QString::fromLatin1(prefs::kSelectedDesign), QStringLiteral("four"));
        prefs::setValue(QString::fromLatin1(prefs::kIsShamsi), QStringLiteral("maybe"));
        QCOMPARE(prefs::selectedDesign(), 2);
        QCOMPARE(prefs::isShamsi(), true);
        prefs::setSelectedDesign(7); // shown as design Two by the dashboard, kept as stored
        QCOMPARE(prefs::selectedDesign(), 7);
    }

    void uncPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("share file") << QStringLiteral(R"(\\192.168.1.5\Velmora_Clinic_Data\a.db)")
                                    << QStringLiteral("ROOT/192.168.1.5/Velmora_Clinic_Data/a.db");
        QTest::newRow("forward slashes") << QStringLiteral("//host/share/x.db")
                                         << QStringLiteral("ROOT/host/share/x.db");
        QTest::newRow("local path unchanged") << QStringLiteral("/home/u/a.db") << QStringLiteral("/home/u/a.db");
        QTest::newRow("drive path unchanged")
            << QStringLiteral(R"(C:\Users\a.db)") << QStringLiteral(R"(C:\Users\a.db)");
    }
    void uncPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        test::TestEnvironment env;
        expected.replace(QStringLiteral("ROOT"), env.networkRoot());
        QCOMPARE(seams::toLocalPath(path), expected);
        seams::setNetworkRoot({});
        QCOMPARE(seams::toLocalPath(path), path);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
