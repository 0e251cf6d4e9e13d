/*
 * Runs ProfileStore's load, save and password change against real clinic databases and judges them
 * mostly by the raw doctor_profile rows. A test takes a new path, lets the store or a helper
 * create the tables, puts rows in with plain SQL, calls the store, then reads the table back
 * through a connection of its own. init() builds the environment that the paths come from, so it
 * must run before freshPath(), and cleanup() drops it again. The engine rows from
 * initTestCase_data() make QtTest repeat the tests for each engine.
 */
#include "data/database_helper.h"
#include "data/profile_store.h"
#include "support/server_test_support.h"

#include <QDir>
#include <QtTest>

#include <memory>

// QtTest carries column values in QVariant, so both types must be declared as metatypes, at global
// scope, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(kavoru::ProfileStore::PasswordChange)

using namespace kavoru;

namespace {

// Every profile row as "id|username|password|name_en|name_local|specialty_en|specialty_local|
// phone|address_local", NULL as "<null>", in id order.
QStringList storedRows(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(
        QStringLiteral("SELECT id, username, password, name_en, name_local, specialty_en, specialty_local, phone, "
                       "address_local FROM doctor_profile ORDER BY id"));
    QStringList rows;
    while (s.step()) {
        QStringList cells;
        // The bound must equal the number of columns selected above. An empty text gives an empty
        // cell, so it stays distinct from NULL.
        for (int i = 0; i < 9; ++i)
            cells << (s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Gives nullopt both for a table without rows and for a NULL password; a caller that must tell
// them apart needs storedRows().
std::optional<QString> storedPassword(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(QStringLiteral("SELECT password FROM doctor_profile ORDER BY id LIMIT 1"));
    return s.step() ? s.optionalText(0) : std::nullopt;
}

void run(const QString &dbPath, const QString &sql)
{
    db::Connection c = DatabaseHelper::openClinicDatabase(dbPath);
    c.exec(sql);
}

} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Not reset between tests, since QtTest uses one object for them all. A test that asks for two
    // clinics thus gets two names, such as clinic1.db and clinic2.db.
    int m_files = 0;

    // A place for a new clinic: a file, or an empty server database.
    QString freshPath() { return test::newClinicPath(*m_env, QStringLiteral("clinic%1.db").arg(++m_files)); }

private slots:
    // Every test runs on a clinic file and on a clinic server.
    void initTestCase_data() { test::addEngineRows(); }
    void init()
    {
        KAVORU_SKIP_WITHOUT_SERVER();
        m_env = std::make_unique<test::TestEnvironment>();
    }
    void cleanup() { m_env.reset(); }

    void loadsTheFirstRowWithItsNulls()
    {
        const QString path = freshPath();
        QVERIFY(!ProfileStore::loadFirst(path).has_value()); // creates the file and its tables
        // The columns left out become NULL while phone is an empty text, and the two must come
        // back as different values.
        run(path, QStringLiteral("INSERT INTO doctor_profile (name_local, phone) VALUES ('نوم', '')"));
        const std::optional<DoctorProfile> row = ProfileStore::loadFirst(path);
        QVERIFY(row.has_value());
        QVERIFY(!row->username.has_value());
        QVERIFY(!row->password.has_value());
        QCOMPARE(row->nameLocal, std::optional<QString>(QStringLiteral("نوم")));
        // Qt treats a null QString as equal to an empty one, so this demands a value without
        // characters and fails on nullopt.
        QCOMPARE(row->phone, std::optional<QString>(QString()));
    }

    void savesTheSixTextsAsGiven()
    {
        // Outer spaces, a line break and an empty text would each show if the store trimmed or
        // normalised its input.
        const ProfileTexts texts{
            QStringLiteral("  Dr. Z "), QStringLiteral("ډاکټر ز"), QStringLiteral("Line one\nline two"), QString(),
            QStringLiteral(" 0700 "),   QStringLiteral("کابل ")};
        // The fourth text is empty, hence the two bars in a row: it must be stored as an empty
        // text, not as NULL.
        const QString written = QStringLiteral("  Dr. Z |ډاکټر ز|Line one\nline two|| 0700 |کابل ");

        // Without a row: one row holding only the six texts, no login.
        const QString empty = freshPath();
        QVERIFY(!ProfileStore::saveProfile(empty, std::nullopt, texts));
        QCOMPARE(storedRows(empty), QStringList{QStringLiteral("1|<null>|<null>|") + written});

        // With rows: the first one is updated by its id, its login and the other rows kept.
        const QString existing = test::createClinic(freshPath(), QStringLiteral("doctor"), QStringLiteral("pw"));
        run(existing, QStringLiteral("INSERT INTO doctor_profile (username, name_en) VALUES ('other', 'Other')"));
        const QStringList before = storedRows(existing);
        QVERIFY(!ProfileStore::saveProfile(existing, ProfileStore::loadFirst(existing), texts));
        const QStringList after = storedRows(existing);
        QCOMPARE(after.size(), 2);
        // Fields 0 to 2 are id, username and password, so the expected row is the old login
        // followed by the six new texts.
        const QString login = before[0].section(QLatin1Char('|'), 0, 2);
        QCOMPARE(after[0], login + QLatin1Char('|') + written);
        QCOMPARE(after[1], before[1]);
    }

    void changesThePassword_data()
    {
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<std::optional<QString>>("stored"); // as written into the row; a record of "old" when "record"
        QTest::addColumn<QString>("current");
        QTest::addColumn<ProfileStore::PasswordChange>("expected");

        using C = ProfileStore::PasswordChange;
        const std::optional<QString> record = QStringLiteral("record");
        QTest::newRow("right current") << true << record << "old" << C::Changed;
        // Differs from the right password only in the case of one letter.
        QTest::newRow("wrong current") << true << record << "Old" << C::WrongPassword;
        QTest::newRow("older plain text, right")
            << true << std::optional<QString>(QStringLiteral("old")) << "old" << C::Changed;
        QTest::newRow("older plain text, wrong")
            << true << std::optional<QString>(QStringLiteral("old")) << "new" << C::WrongPassword;
        // With no password stored, NULL or empty, whatever is given as the current one is
        // accepted.
        QTest::newRow("no stored password") << true << std::optional<QString>() << "anything" << C::Changed;
        QTest::newRow("empty stored password") << true << std::optional<QString>(QString()) << "anything" << C::Changed;
        // The stored value is not used here, because nothing is inserted when hasRow is false.
        QTest::newRow("no row") << false << record << "old" << C::NoProfile;
    }

    void changesThePassword()
    {
        QFETCH(bool, hasRow);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, current);
        QFETCH(ProfileStore::PasswordChange, expected);

        const QString path = freshPath();
        // Called only to create the tables, so that the case without a row meets an empty table.
        ProfileStore::loadFirst(path);
        if (hasRow) {
            db::Connection c = DatabaseHelper::openClinicDatabase(path);
            db::Statement insert =
                c.prepare(QStringLiteral("INSERT INTO doctor_profile (username, password) VALUES ('doctor', ?)"));
            // Only the marker "record" is replaced by a hash of "old"; a plain "old", an empty
            // text and nullopt are bound as they are.
            insert.bind(1, stored == std::optional<QString>(QStringLiteral("record"))
                               ? std::optional<QString>(DatabaseHelper::hashPassword(QStringLiteral("old")))
                               : stored);
            insert.run();
        }
        const QStringList before = storedRows(path);

        QCOMPARE(ProfileStore::changePassword(path, current, QStringLiteral("new pass")), expected);

        if (expected != ProfileStore::PasswordChange::Changed) {
            // The rows include the password column, so a refused change that still touched the
            // stored password would show.
            QCOMPARE(storedRows(path), before);
            return;
        }
        const std::optional<QString> now = storedPassword(path);
        QVERIFY(now.has_value());
        QVERIFY(password::isPasswordRecord(*now)); // never the password itself
        QVERIFY(DatabaseHelper::verifyPassword(QStringLiteral("new pass"), *now).matches);
        // Goes through the username as well, which shows that the new password works for a whole
        // login and not just against the stored record.
        QVERIFY(DatabaseHelper::verifyLogin(path, QStringLiteral("doctor"), QStringLiteral("new pass")));
    }

    void failuresThrow()
    {
        // A folder where the clinic file should be cannot be opened as one, nor a server
        // database that is not there.
        QString folder = test::missingClinicPath(*m_env);
        // On a server the missing database is used as it is; for a file, a directory takes the
        // place of the database.
        if (test::currentEngine() == test::Engine::File) {
            folder = m_env->path(QStringLiteral("folder.db"));
            QVERIFY(QDir().mkpath(folder));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, ProfileStore::loadFirst(folder));
        QVERIFY_THROWS_EXCEPTION(DbError, (void)ProfileStore::saveProfile(folder, std::nullopt, ProfileTexts{}));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 ProfileStore::changePassword(folder, QStringLiteral("a"), QStringLiteral("b")));
    }
};

// Needs no display, as it starts a QCoreApplication. The moc output is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProfileStore)
#include "test_profile_store.moc"
