#include "core/preferences.h"
#include "core/seams.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kavoru;

class TestPreferences : public QObject
{
    Q_OBJECT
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
        QTest::newRow("local path unchanged") << QStringLiteral("/home/u/a.db")
                                              << QStringLiteral("/home/u/a.db");
        QTest::newRow("drive path unchanged") << QStringLiteral(R"(C:\Users\a.db)")
                                              << QStringLiteral(R"(C:\Users\a.db)");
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
