/*
 * Checks the password functions in three ways: raw key derivation against known vectors, the text
 * layout of a freshly made record, and verification of stored values of many shapes. The record
 * made by hashPassword is fed back into verifyPassword, so writing and reading are tested as a
 * pair. Hand-built records then probe the border between a value read as a record and one read as
 * plain text. The tests share no state and can run in any order.
 */
#include "data/password_record.h"

#include <QtTest>

using namespace kavoru;

class TestPasswordRecord : public QObject
{
    Q_OBJECT
private slots:
    // Published PBKDF2-HMAC-SHA256 test vectors (RFC 7914 section 11 and the widely used
    // "password"/"salt" set).
    void pbkdf2Vectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expectedHex");
        QTest::newRow("1 iteration") << QByteArray("password") << QByteArray("salt") << 1
                                     << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("4096 iterations") << QByteArray("password") << QByteArray("salt") << 4096
                                         << QByteArray(
                                                "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        QTest::newRow("rfc7914 passwd") << QByteArray("passwd") << QByteArray("salt") << 1
                                        << QByteArray(
                                               "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                               "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    }
    void pbkdf2Vectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expectedHex);
        // The wanted key length follows from the expected text, two hex digits per byte: 64 digits
        // ask for 32 bytes, the 128 digits of the last row for 64. That row therefore needs a
        // second SHA-256 sized block, which the other two don't reach.
        const QByteArray key =
            password::pbkdf2Sha256(password, salt, iterations, static_cast<int>(expectedHex.size() / 2));
        // toHex() writes lower-case digits, so a new vector has to be entered in lower case too.
        QCOMPARE(key.toHex(), expectedHex);
    }

    void recordFormat()
    {
        const QString record = password::hashPassword(QStringLiteral("پاسورډ 123"));
        const QStringList fields = record.split(QLatin1Char('$'));
        // Base64 has no '$' in its alphabet, so neither salt nor key can add a field to the split.
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(fields[1], QStringLiteral("600000"));
        QCOMPARE(QByteArray::fromBase64(fields[2].toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(fields[3].toLatin1()).size(), 32);
        // A fresh salt every time.
        QVERIFY(record != password::hashPassword(QStringLiteral("پاسورډ 123")));

        const password::Check right = password::verifyPassword(QStringLiteral("پاسورډ 123"), record);
        QVERIFY(right.matches);
        QVERIFY(!right.wasPlainText);
        QVERIFY(!password::verifyPassword(QStringLiteral("پاسورډ 124"), record).matches);
        QVERIFY(!password::verifyPassword(QString(), record).matches);
    }

    // Values that are not well-formed records are old plain-text passwords: they match only
    // the identical text. Records the program would need hours to check count as such too.
    void storedValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<bool>("plain");
        const QString salt = QString::fromLatin1(QByteArray("0123456789abcdef").toBase64());
        // Derived with the same salt and count that the rows below write into their records.
        // Verifying has to take the count from the record: with the 600000 of new records the key
        // for 1000 would not match.
        const QString key =
            QString::fromLatin1(password::pbkdf2Sha256("secret", "0123456789abcdef", 1000, 32).toBase64());
        QTest::newRow("low-count record")
            << QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt, key) << QStringLiteral("secret") << true << false;
        QTest::newRow("low-count record, wrong password")
            << QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt, key) << QStringLiteral("Secret") << false << false;
        QTest::newRow("plain text") << QStringLiteral("1234") << QStringLiteral("1234") << true << true;
        QTest::newRow("plain text, case differs") << QStringLiteral("abc") << QStringLiteral("ABC") << false << true;
        // An empty stored value matches nothing, not even an empty password, unlike other plain
        // text.
        QTest::newRow("empty stored") << QString() << QString() << false << false;
        const QString tooMany = QStringLiteral("pbkdf2-sha256$10000001$%1$%2").arg(salt, key);
        QTest::newRow("count above limit") << tooMany << QStringLiteral("secret") << false << true;
        // The refused record is compared as ordinary text, so typing the whole record is what
        // matches it.
        QTest::newRow("count above limit, same text") << tooMany << tooMany << true << true;
        QTest::newRow("count zero") << QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, key)
                                    << QStringLiteral("secret") << false << true;
        QTest::newRow("negative count") << QStringLiteral("pbkdf2-sha256$-5$%1$%2").arg(salt, key)
                                        << QStringLiteral("secret") << false << true;
        // Only the key is filled in here, so %1 is the key and not the salt as in the rows around
        // it.
        QTest::newRow("bad base64") << QStringLiteral("pbkdf2-sha256$1000$@@@$%1").arg(key) << QStringLiteral("secret")
                                    << false << true;
        // The trailing '$' still gives four fields, the last one empty; the record is refused for
        // its missing key, not for its field count.
        QTest::newRow("empty key") << QStringLiteral("pbkdf2-sha256$1000$%1$").arg(salt) << QStringLiteral("secret")
                                   << false << true;
        QTest::newRow("three fields") << QStringLiteral("pbkdf2-sha256$1000$%1").arg(salt) << QStringLiteral("secret")
                                      << false << true;
        QTest::newRow("other scheme") << QStringLiteral("bcrypt$1000$%1$%2").arg(salt, key) << QStringLiteral("secret")
                                      << false << true;
    }
    void storedValues()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QFETCH(bool, matches);
        QFETCH(bool, plain);
        const password::Check check = password::verifyPassword(password, stored);
        QCOMPARE(check.matches, matches);
        // For an empty stored value the plain-text flag is left open; the value in that row's last
        // column is not checked.
        if (!stored.isEmpty())
            QCOMPARE(check.wasPlainText, plain);
    }
};

QTEST_GUILESS_MAIN(TestPasswordRecord)
#include "test_password_record.moc"
