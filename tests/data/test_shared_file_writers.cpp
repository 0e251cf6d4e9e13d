// Several connections writing one clinic: a write that finds the file busy waits and is tried
// again as a whole, so no save, delete or import is lost to another computer's write. The
// processes that write at once do so into a clinic file and into a clinic server alike.
// The program starts copies of itself as writer processes ("--writer", "--importer").
#include "core/async.h"
#include "core/prescription_design.h"
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/list_tables.h"
#include "data/medicines_csv.h"
#include "data/prescription_store.h"
#include "core/server_address.h"
#include "data/server_credentials.h"
#include "support/server_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace kavoru;

// ThreadSanitizer's runtime stops on an internal check in its fork handling when Qt starts a
// child process (Qt's clone() call), so the tests of several processes run in the other builds.
#ifdef KAVORU_THREAD_SANITIZER
#define KAVORU_SKIP_CHILD_PROCESSES_UNDER_TSAN() QSKIP("ThreadSanitizer cannot follow Qt's start of a child process")
#else
#define KAVORU_SKIP_CHILD_PROCESSES_UNDER_TSAN()
#endif

namespace {

MedicineLine line(const QString &name, const QString &dose)
{
    MedicineLine l;
    l.name = name;
    l.mg = QStringLiteral("500mg");
    l.qty = QStringLiteral("3");
    l.dose = dose;
    return l;
}

qint64 saveOne(const QString &db, const QString &patient)
{
    return PrescriptionStore::save(db, designTwoRules().storage, std::nullopt, test::patientFields(patient),
                                   {line(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-0-1")),
                                    line(QStringLiteral("ORS"), QStringLiteral("0-1-0-1")),
                                    line(QStringLiteral("Zinc"), QStringLiteral("1-1-1-1"))});
}

// Waits until the parent creates `go`, so that every child starts writing at once.
bool waitForStart(const QString &go)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(go)) {
        if (timer.elapsed() > 60000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Child: `count` saves of three lines each, patients "<tag>-<i>". The exit code is the number
// of failed saves.
// A child writing into a server clinic logs in with the test server's password.
void rememberTestPassword(const QString &db)
{
    if (db::isServerPath(db))
        db::rememberServerPassword(db, ServerAddress::fromUrl(test::serverUrl())->password);
}

int runWriter(const QString &db, const QString &tag, int count, const QString &go)
{
    rememberTestPassword(db);
    if (!waitForStart(go))
        return 100;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        try {
            saveOne(db, tag + QLatin1Char('-') + QString::number(i));
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s: save %d failed: %s\n", qPrintable(tag), i, qPrintable(e.message()));
            ++failures;
        }
    }
    return failures;
}

// Child: one import of the CSV file; 0 when every row was imported.
int runImporter(const QString &db, const QString &csvPath, int expected, const QString &go)
{
    rememberTestPassword(db);
    if (!waitForStart(go))
        return 100;
    const catalogue::ImportOutcome outcome = catalogue::importMedicinesCsv(db, csvPath);
    if (outcome.kind != catalogue::ImportOutcome::Kind::Imported || outcome.imported != expected) {
        std::fprintf(stderr, "import: kind %d, %d rows, %s\n", int(outcome.kind), outcome.imported,
                     qPrintable(outcome.failure.details));
        return 1;
    }
    return 0;
}

qint64 count(const QString &db, const QString &sql)
{
    db::Connection c = DatabaseHelper::openDatabase(db);
    return c.scalar(sql);
}

} // namespace

class TestSharedFileWriters : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    int m_files = 0;

    // A fresh clinic of the engine.
    QString clinicOn(test::Engine engine)
    {
        if (engine == test::Engine::File)
            return freshClinic();
        const QString db = test::newServerDatabase(m_env);
        DatabaseHelper::openClinicDatabase(db);
        return db;
    }

    QString freshClinic()
    {
        const QString path = m_env.path(QStringLiteral("clinic%1.db").arg(++m_files));
        DatabaseHelper::openClinicDatabase(path);
        return path;
    }

    // Starts one child per argument list, lets them all begin at once and checks that each
    // ended without a failure.
    void runChildren(const QList<QStringList> &children)
    {
        const QString go = m_env.path(QStringLiteral("go%1").arg(m_files));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const QStringList &arguments : children) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QCoreApplication::applicationFilePath(), QStringList(arguments) << go);
            QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
            processes.push_back(std::move(process));
        }
        test::writeFile(go, "go");
        for (const auto &process : processes) {
            QVERIFY(process->waitForFinished(180000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
    }

    static QStringList writer(const QString &db, int index, int saves)
    {
        return {QStringLiteral("--writer"), db, QStringLiteral("w%1").arg(index), QString::number(saves)};
    }

    // Every writer's patients, each once, and three lines for each.
    static void verifySaves(const QString &db, int writers, int saves)
    {
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM prescriptions")), qint64(writers * saves));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT patient_name) FROM prescriptions")),
                 qint64(writers * saves));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM prescription_items")), qint64(3 * writers * saves));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM prescriptions p WHERE "
                                          "(SELECT COUNT(*) FROM prescription_items i "
                                          "WHERE i.prescription_id = p.id) <> 3")),
                 qint64(0));
    }

    // One write on a file that another connection holds; its failure's text ("busy: " in front
    // when the error was a busy one), or an empty text.
    using Operation = std::function<QString(const QString &db, const QString &csvPath)>;

    static QString failureOf(const std::function<void()> &write)
    {
        try {
            write();
            return {};
        } catch (const DbError &e) {
            return (e.isBusy() ? QStringLiteral("busy: ") : QString()) + e.message();
        }
    }

    static QMap<QString, Operation> operations()
    {
        return {
            {QStringLiteral("save"),
             [](const QString &db, const QString &) {
                 return failureOf([&] { saveOne(db, QStringLiteral("held")); });
             }},
            {QStringLiteral("add medicine"),
             [](const QString &db, const QString &) {
                 return failureOf(
                     [&] { PrescriptionStore::addMedicine(db, QStringLiteral("Held"), std::nullopt, std::nullopt); });
             }},
            {QStringLiteral("add category"),
             [](const QString &db, const QString &) {
                 return failureOf([&] { CatalogueStore::addCategory(db, QStringLiteral("Held")); });
             }},
            {QStringLiteral("update instruction"),
             [](const QString &db, const QString &) {
                 return failureOf([&] {
                     (void)CatalogueStore::updateUsageInstruction(db, {1, QStringLiteral("old")},
                                                                  QStringLiteral("Held"));
                 });
             }},
            {QStringLiteral("delete"),
             [](const QString &db, const QString &) {
                 return failureOf([&] { deleteRowsById(db, ListTable::Medicines, {1, 2}); });
             }},
            // The import reports its failure in its outcome, with the engine's text.
            {QStringLiteral("import"),
             [](const QString &db, const QString &csvPath) {
                 const catalogue::ImportOutcome outcome = catalogue::importMedicinesCsv(db, csvPath);
                 if (outcome.kind == catalogue::ImportOutcome::Kind::Imported && outcome.imported == 40)
                     return QString();
                 return QStringLiteral("%1 rows: %2").arg(outcome.imported).arg(outcome.failure.details);
             }},
        };
    }

    // The state each operation leaves when it went through (true) or not (false).
    static bool landed(const QString &name, const QString &db)
    {
        if (name == QStringLiteral("save"))
            return count(db, QStringLiteral("SELECT COUNT(*) FROM prescription_items")) == 3;
        if (name == QStringLiteral("add medicine"))
            return count(db, QStringLiteral("SELECT COUNT(*) FROM medicines WHERE name_1 = 'Held'")) == 1;
        if (name == QStringLiteral("add category"))
            return count(db, QStringLiteral("SELECT COUNT(*) FROM categories WHERE name = 'Held'")) == 1;
        if (name == QStringLiteral("update instruction"))
            return count(db, QStringLiteral("SELECT COUNT(*) FROM usage_instructions WHERE instruction_text = 'Held'"))
                   == 1;
        if (name == QStringLiteral("delete"))
            return count(db, QStringLiteral("SELECT COUNT(*) FROM medicines")) == 0;
        return count(db, QStringLiteral("SELECT COUNT(*) FROM medicines")) == 2 + 40;
    }

    QString heldClinic(QString *csvPath)
    {
        const QString db = freshClinic();
        {
            db::Connection c = DatabaseHelper::openDatabase(db);
            c.exec(QStringLiteral("INSERT INTO medicines (name_1) VALUES ('a'), ('b');"
                                  "INSERT INTO usage_instructions (instruction_text) VALUES ('old')"));
        }
        QByteArray csv = "name_1,name_2,category_name\n";
        for (int i = 0; i < 40; ++i)
            csv += "Imported " + QByteArray::number(i) + ",," + (i % 2 ? "Kids" : "") + "\n";
        *csvPath = m_env.path(QStringLiteral("import%1.csv").arg(m_files));
        test::writeFile(*csvPath, csv);
        return db;
    }

    // Another connection holds the file: as a writer (its own write transaction) or as a
    // reader (an open read transaction, which lets a writer start but not commit). It lets
    // go after `releaseAfterMs`, or (negative) only once the write has ended.
    static QString runWhileHeld(bool asWriter, int releaseAfterMs, const QString &db,
                                const std::function<QString()> &write)
    {
        db::Connection holder = DatabaseHelper::openDatabase(db);
        holder.exec(asWriter ? QStringLiteral("BEGIN IMMEDIATE; INSERT INTO categories (name) VALUES ('holder')")
                             : QStringLiteral("BEGIN; SELECT COUNT(*) FROM medicines"));
        QString error;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            error = write();
            done = true;
        });
        if (releaseAfterMs >= 0)
            QThread::msleep(static_cast<unsigned long>(releaseAfterMs));
        else
            while (!done)
                QThread::msleep(5);
        holder.exec(QStringLiteral("ROLLBACK"));
        worker.join();
        return error;
    }

private slots:
    // The writer processes run with the real policy; this process only holds files.
    void initTestCase()
    {
        // Short waits so that a held file outlasts many attempts within a fraction of a second.
        db::BusyPolicy policy;
        policy.busyTimeoutMs = 40;
        policy.retryBudgetMs = 5000;
        policy.firstPauseMs = 5;
        policy.longestPauseMs = 20;
        db::setBusyPolicy(policy);
    }
    void cleanupTestCase() { db::setBusyPolicy({}); }

    // Every write waits out a file held far longer than one statement's busy wait, whether
    // another writer holds it from the start or a reader keeps it at the commit.
    void writesWaitForAHeldFile_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("heldByWriter");
        for (const QString &name : operations().keys()) {
            QTest::addRow("%s, held by a writer", qPrintable(name)) << name << true;
            QTest::addRow("%s, read during the commit", qPrintable(name)) << name << false;
        }
    }
    void writesWaitForAHeldFile()
    {
        QFETCH(QString, operation);
        QFETCH(bool, heldByWriter);
        QString csvPath;
        const QString db = heldClinic(&csvPath);
        const Operation run = operations().value(operation);
        const QString error = runWhileHeld(heldByWriter, 400, db, [&] { return run(db, csvPath); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(landed(operation, db));
    }

    // A file that stays busy beyond the retry budget is reported as busy, and nothing of the
    // write stays; an import is not cut short at a row.
    void aFileBusyBeyondTheBudgetFails_data() { writesWaitForAHeldFile_data(); }
    void aFileBusyBeyondTheBudgetFails()
    {
        QFETCH(QString, operation);
        QFETCH(bool, heldByWriter);
        db::BusyPolicy policy = db::busyPolicy();
        const db::BusyPolicy saved = policy;
        policy.retryBudgetMs = 300;
        db::setBusyPolicy(policy);
        QString csvPath;
        const QString db = heldClinic(&csvPath);
        const Operation run = operations().value(operation);
        const QString error = runWhileHeld(heldByWriter, -1, db, [&] { return run(db, csvPath); });
        db::setBusyPolicy(saved);
        QVERIFY2(error.contains(QStringLiteral("database is locked")), qPrintable(error));
        if (operation == QStringLiteral("import"))
            QVERIFY2(error.startsWith(QStringLiteral("0 rows: ")), qPrintable(error));
        else
            QVERIFY2(error.startsWith(QStringLiteral("busy: ")), qPrintable(error));
        QVERIFY(!landed(operation, db));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM medicines")), qint64(2));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM prescriptions")), qint64(0));
    }

    // Four processes save fifty prescriptions of three lines each into one clinic at once.
    void everySaveOfSeveralProcessesLands_data() { test::addEngineRows(); }
    void everySaveOfSeveralProcessesLands()
    {
        KAVORU_SKIP_CHILD_PROCESSES_UNDER_TSAN();
        QFETCH(test::Engine, engine);
        KAVORU_SKIP_ROW_WITHOUT_SERVER(engine);
        const QString db = clinicOn(engine);
        constexpr int writers = 4;
        constexpr int saves = 50;
        QList<QStringList> children;
        for (int i = 0; i < writers; ++i)
            children << writer(db, i, saves);
        runChildren(children);
        verifySaves(db, writers, saves);
    }

    // A medicines import beside three saving processes: every row and every save is there.
    void importBesideSaves_data() { test::addEngineRows(); }
    void importBesideSaves()
    {
        KAVORU_SKIP_CHILD_PROCESSES_UNDER_TSAN();
        QFETCH(test::Engine, engine);
        KAVORU_SKIP_ROW_WITHOUT_SERVER(engine);
        const QString db = clinicOn(engine);
        constexpr int rows = 2000;
        QByteArray csv = "name_1,name_2,category_name\n";
        for (int i = 0; i < rows; ++i)
            csv += "Medicine " + QByteArray::number(i) + ",Second " + QByteArray::number(i) + ",Group "
                   + QByteArray::number(i % 25) + "\n";
        const QString csvPath = m_env.path(QStringLiteral("medicines.csv"));
        test::writeFile(csvPath, csv);

        constexpr int writers = 3;
        constexpr int saves = 50;
        QList<QStringList> children;
        for (int i = 0; i < writers; ++i)
            children << writer(db, i, saves);
        children.insert(1, {QStringLiteral("--importer"), db, csvPath, QString::number(rows)});
        runChildren(children);
        verifySaves(db, writers, saves);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT name_1) FROM medicines")), qint64(rows));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM categories")), qint64(25));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM medicines m JOIN categories c "
                                          "ON c.id = m.category_id WHERE c.name = 'Group ' || "
                                          "(CAST(substr(m.name_1, 10) AS INTEGER) % 25)")),
                 qint64(rows));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QStringLiteral("--writer"))
        return runWriter(args.at(2), args.at(3), args.at(4).toInt(), args.at(5));
    if (args.size() == 6 && args.at(1) == QStringLiteral("--importer"))
        return runImporter(args.at(2), args.at(3), args.at(4).toInt(), args.at(5));
    TestSharedFileWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shared_file_writers.moc"
