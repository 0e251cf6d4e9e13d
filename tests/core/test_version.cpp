/*
 * Checks that the application version has the form of three numbers and that the program answers
 * --version on the command line with its name and that version, and gives no reply otherwise.
 */
#include "core/version.h"

#include <QRegularExpression>
#include <QtTest>

using namespace kavoru;

class TestVersion : public QObject
{
    Q_OBJECT
private slots:
    void versionIsSet()
    {
        // The anchors refuse any addition, so "1.2.3" passes while "1.2" and "1.2.3-beta" fail.
        // The failing version is printed.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(applicationVersion()).hasMatch(),
                 qPrintable(applicationVersion()));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("replies");
        QTest::newRow("no arguments") << QStringList{"Kavoru"} << false;
        QTest::newRow("--version") << QStringList{"Kavoru", "--version"} << true;
        // The option counts in any place after the program name, also behind options meant for Qt.
        QTest::newRow("after a Qt option") << QStringList{"Kavoru", "-platform", "offscreen", "--version"} << true;
        // The first argument is the program's own name and is never read as an option.
        QTest::newRow("the program's own name") << QStringList{"--version"} << false;
        // Whole arguments are compared, so a longer word that merely begins with the option gets
        // no reply.
        QTest::newRow("a longer word") << QStringList{"Kavoru", "--versions"} << false;
        QTest::newRow("a file") << QStringList{"Kavoru", "clinic.db"} << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, replies);
        const std::optional<QString> reply = commandLineReply(arguments);
        QCOMPARE(reply.has_value(), replies);
        if (replies)
            QCOMPARE(*reply, QStringLiteral("Kavoru System ") + applicationVersion());
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "test_version.moc"
