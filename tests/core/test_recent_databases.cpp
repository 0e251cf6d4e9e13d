/*
 * Checks the list of recently opened databases, in which each entry is one string of the form
 * "name|path". The tests go from the text form of a single entry, through the functions that
 * return a changed copy of a list, to the list stored in the preferences. The path identifies an
 * entry: adding one that is already listed replaces its name and moves it to the front.
 */
#include "core/preferences.h"
#include "core/recent_databases.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kavoru;

class TestRecentDatabases : public QObject
{
    Q_OBJECT
private slots:
    void parseEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("name and path") << QStringLiteral("clinic.db|C:/Data/clinic.db") << QStringLiteral("clinic.db")
                                       << QStringLiteral("C:/Data/clinic.db");
        // Without a bar the whole text is the name and the path stays empty.
        QTest::newRow("no bar") << QStringLiteral("just a name") << QStringLiteral("just a name") << QString();
        QTest::newRow("empty path") << QStringLiteral("name|") << QStringLiteral("name") << QString();
        QTest::newRow("empty name") << QStringLiteral("|/a/b.db") << QString() << QStringLiteral("/a/b.db");
        QTest::newRow("UNC path") << QStringLiteral(R"(ډاکټر (Network)|\\10.0.0.2\share\x.db)")
                                  << QStringLiteral("ډاکټر (Network)") << QStringLiteral(R"(\\10.0.0.2\share\x.db)");
        // A name typed with a bar still gives back the path it was stored with.
        QTest::newRow("bar in the name") << QStringLiteral("Dr A|B|C:/x.db") << QStringLiteral("Dr A|B")
                                         << QStringLiteral("C:/x.db");
    }
    void parseEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, path);
        const recent::Entry parsed = recent::parseEntry(entry);
        QCOMPARE(parsed.name, name);
        QCOMPARE(parsed.path, path);
        // Joining name and path must give back the entry exactly. Text without a bar is left out,
        // since makeEntry puts one in and "just a name" would come back as "just a name|".
        if (entry.contains(QLatin1Char('|')))
            QCOMPARE(recent::makeEntry(parsed.name, parsed.path), entry);
    }

    void addMovesThePathToTheFront()
    {
        const QStringList before = {
            QStringLiteral("a|/x/one.db"),        QStringLiteral("b|/x/two.db"),
            QStringLiteral("old name|/x/one.db"), // a duplicate left by an older program
            QStringLiteral("c|/y/x/one.db"),      // ends with the path, but not with "|" + path
            QStringLiteral("/x/one.db"),          // no bar: not an entry of that path
        };
        // The first and third entries have exactly the path /x/one.db and go, whatever their
        // names. The other three keep their order behind the new one, so five entries become four.
        const QStringList after = recent::withEntryAtFront(before, QStringLiteral("new"), QStringLiteral("/x/one.db"));
        QCOMPARE(after, (QStringList{QStringLiteral("new|/x/one.db"), QStringLiteral("b|/x/two.db"),
                                     QStringLiteral("c|/y/x/one.db"), QStringLiteral("/x/one.db")}));
        // Of the four entries only "b" has this path, so three remain.
        QCOMPARE(recent::withoutPath(after, QStringLiteral("/x/two.db")).size(), 3);
        QCOMPARE(recent::withEntryAtFront({}, QStringLiteral("n"), QStringLiteral("/p")),
                 QStringList{QStringLiteral("n|/p")});
    }

    void storedListKeepsOneEntryPerPath()
    {
        test::TestEnvironment env;
        recent::addRecentDatabase(QStringLiteral("first"), QStringLiteral("C:/a.db"));
        recent::addRecentDatabase(QStringLiteral("second"), QStringLiteral("C:/b.db"));
        // The same path under another name: the list stays at two entries, "again" replaces
        // "first" and moves ahead of "second".
        recent::addRecentDatabase(QStringLiteral("again"), QStringLiteral("C:/a.db"));
        QCOMPARE(prefs::recentDatabases(),
                 (QStringList{QStringLiteral("again|C:/a.db"), QStringLiteral("second|C:/b.db")}));
        recent::removeRecentDatabase(QStringLiteral("C:/a.db"));
        QCOMPARE(prefs::recentDatabases(), QStringList{QStringLiteral("second|C:/b.db")});
        // Reads the stored strings back as entries, so storing, removing and parsing are checked
        // as one chain.
        const QList<recent::Entry> parsed = recent::parseEntries(prefs::recentDatabases());
        QCOMPARE(parsed, (QList<recent::Entry>{{QStringLiteral("second"), QStringLiteral("C:/b.db")}}));
    }
};

QTEST_GUILESS_MAIN(TestRecentDatabases)
#include "test_recent_databases.moc"
