/*
 * Checks how a server address, a share folder and a local path become the UNC path of a shared
 * database file, and how an existing file is chosen from a picked path or from the share. The path
 * pieces are compared as plain strings, while the lookup runs against files written below the test
 * environment's network root, so no real server is needed. Qt Test calls resolve() once for each
 * row of resolve_data(), pairing the two by name. Finding nothing must leave the diagnostics log
 * empty; a lookup that fails outright must add a line to it.
 */
#include "core/log.h"
#include "core/network_database.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kavoru;

namespace {
const QString kShare = QStringLiteral("Velmora_Clinic_Data");
}

class TestNetworkDatabase : public QObject
{
    Q_OBJECT
private slots:
    // Paths are cut at either kind of separator, and a name without the .db ending gives way to
    // the default, so clinic.sqlite becomes velmora_clinic_management.db.
    void pathParts()
    {
        QCOMPARE(network::hostOf(QStringLiteral(" 192.168.1.5:8080 ")), QStringLiteral("192.168.1.5"));
        QCOMPARE(network::hostOf(QStringLiteral("server")), QStringLiteral("server"));
        QCOMPARE(network::candidateFileName(QStringLiteral(R"(C:\Users\doc\my clinic.db)")),
                 QStringLiteral("my clinic.db"));
        QCOMPARE(network::candidateFileName(QStringLiteral("/home/doc/clinic.db")), QStringLiteral("clinic.db"));
        QCOMPARE(network::candidateFileName(QStringLiteral(R"(C:\data\clinic.sqlite)")),
                 QStringLiteral("velmora_clinic_management.db"));
        QCOMPARE(network::sharePath(QStringLiteral("10.0.0.2"), kShare, QStringLiteral("a.db")),
                 QStringLiteral(R"(\\10.0.0.2\Velmora_Clinic_Data\a.db)"));
    }

    // Files on the share (under the network root) and what the resolution finds.
    void resolve_data()
    {
        QTest::addColumn<QStringList>("shareFiles"); // relative to the network root
        QTest::addColumn<QString>("picked");         // relative to the test folder, "" for none
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("localPath");
        QTest::addColumn<QString>("expected"); // "" for none
        const QString defaultFile = QStringLiteral("10.0.0.2/Velmora_Clinic_Data/velmora_clinic_management.db");
        QTest::newRow("port stripped, default name")
            << QStringList{defaultFile} << QString() << QStringLiteral("10.0.0.2:8080") << kShare
            << QStringLiteral("/x/clinic.sqlite")
            << QStringLiteral(R"(\\10.0.0.2\Velmora_Clinic_Data\velmora_clinic_management.db)");
        // Both files exist here, so the row shows that the name from the local path is preferred
        // to the default one.
        QTest::newRow(".db name reused on the share")
            << QStringList{defaultFile, QStringLiteral("10.0.0.2/Velmora_Clinic_Data/kabul.db")} << QString()
            << QStringLiteral("10.0.0.2") << kShare << QStringLiteral(R"(C:\Users\doc\kabul.db)")
            << QStringLiteral(R"(\\10.0.0.2\Velmora_Clinic_Data\kabul.db)");
        // Neither kabul.db nor the default name is there, so the folder itself is searched, and
        // notes.txt must be passed over.
        QTest::newRow("first .db in the folder")
            << QStringList{QStringLiteral("10.0.0.2/Velmora_Clinic_Data/notes.txt"),
                           QStringLiteral("10.0.0.2/Velmora_Clinic_Data/other.db")}
            << QString() << QStringLiteral("10.0.0.2") << kShare << QStringLiteral("/x/kabul.db")
            << QStringLiteral(R"(\\10.0.0.2\Velmora_Clinic_Data\other.db)");
        QTest::newRow("picked file wins over empty fields")
            << QStringList{} << QStringLiteral("picked/clinic.db") << QString() << QString() << QString()
            << QStringLiteral("picked/clinic.db");
        // The gone/ prefix makes resolve() leave this file uncreated, so the pick names a path
        // that does not exist.
        QTest::newRow("vanished pick falls back")
            << QStringList{defaultFile} << QStringLiteral("gone/clinic.db") << QStringLiteral("10.0.0.2") << kShare
            << QString() << QStringLiteral(R"(\\10.0.0.2\Velmora_Clinic_Data\velmora_clinic_management.db)");
        QTest::newRow("nothing there") << QStringList{QStringLiteral("10.0.0.2/Velmora_Clinic_Data/readme.txt")}
                                       << QString() << QStringLiteral("10.0.0.2") << kShare << QString() << QString();
        QTest::newRow("no such server") << QStringList{} << QString() << QStringLiteral("10.0.0.3") << kShare
                                        << QString() << QString();
    }
    void resolve()
    {
        QFETCH(QStringList, shareFiles);
        QFETCH(QString, picked);
        QFETCH(QString, server);
        QFETCH(QString, folder);
        QFETCH(QString, localPath);
        QFETCH(QString, expected);
        test::TestEnvironment env;
        for (const QString &file : shareFiles)
            test::writeFile(env.networkRoot() + QLatin1Char('/') + file, "x");
        // An empty cell means no pick at all, which differs from a pick whose file is missing.
        std::optional<QString> pick;
        if (!picked.isEmpty()) {
            pick = env.path(picked);
            if (picked.startsWith(QLatin1String("picked/")))
                test::writeFile(*pick, "x");
        }
        // Only a picked file needs the test folder in front; UNC results are compared as they
        // stand.
        if (expected.startsWith(QLatin1String("picked/")))
            expected = env.path(expected);
        const auto result = network::resolveNetworkDatabase(pick, server, folder, localPath);
        // No result turns into an empty string here, which is how the table writes it.
        QCOMPARE(result.value_or(QString()), expected);
        QVERIFY(diagnostics::recentLines().isEmpty());
    }

    // A share that cannot be asked at all is logged and gives nothing.
    void failureIsLogged()
    {
        test::TestEnvironment env;
#ifdef Q_OS_WIN
        // A character no Windows name may hold. (A name too long, as below, is "no such path"
        // to Wine, where Windows itself refuses it as a bad name.)
        const QString host = QStringLiteral("bad<host");
#else
        // Such a name makes the lookup end in an error instead of a plain "not found", and that is
        // the case that must be logged.
        const QString host(300, QLatin1Char('h')); // longer than any file name may be
#endif
        QVERIFY(!network::resolveNetworkDatabase(std::nullopt, host, kShare, QString()));
        QVERIFY(!diagnostics::recentLines().isEmpty());
        QVERIFY(diagnostics::recentLines().first().startsWith(QStringLiteral("Network access error: ")));
    }
};

QTEST_GUILESS_MAIN(TestNetworkDatabase)
#include "test_network_database.moc"
