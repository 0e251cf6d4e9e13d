// A clinic on a server that other computers use at the same time and that the network may
// lose: writes wait only for the rows they touch, a lost connection is made again and the save
// run again whole, a save is never stored twice, and a server that stays away is reported as
// such with nothing half-written.
#include "core/prescription_design.h"
#include "core/translations.h"
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/prescription_store.h"
#include "support/server_test_support.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace kavoru;

namespace {

MedicineLine line(const QString &name)
{
    MedicineLine l;
    l.name = name;
    l.mg = QStringLiteral("500mg");
    l.qty = QStringLiteral("3");
    l.dose = QStringLiteral("1-0-0-1");
    return l;
}

qint64 saveOne(const QString &db, const QString &patient)
{
    return PrescriptionStore::save(
        db, test::designRules(2).storage, std::nullopt, test::patientFields(patient),
        {line(QStringLiteral("Amoxicillin")), line(QStringLiteral("ORS")), line(QStringLiteral("Zinc"))});
}

qint64 count(const QString &db, const QString &sql)
{
    db::Connection c = DatabaseHelper::openDatabase(db);
    return c.scalar(sql);
}

} // namespace

Q_DECLARE_METATYPE(test::TcpRelay::CutPoint)

class TestServerClinic : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_db;

private slots:
    void init()
    {
        if (!test::serverConfigured())
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");
        m_env = std::make_unique<test::TestEnvironment>();
        m_db = test::newServerDatabase(*m_env);
        DatabaseHelper::openClinicDatabase(m_db);
        test::runSql(m_db, QStringLiteral("INSERT INTO usage_instructions (instruction_text) VALUES ('old');"
                                          "INSERT INTO medicines (name_1) VALUES ('a'), ('b')"));
        db::BusyPolicy policy;
        policy.busyTimeoutMs = 300;
        policy.retryBudgetMs = 5000;
        policy.lostServerBudgetMs = 1500;
        db::setBusyPolicy(policy);
    }
    void cleanup()
    {
        db::setBusyPolicy({});
        m_env.reset();
    }

    // Another computer's open transaction holds two rows: saves and additions go on beside it;
    // a change of a held row waits for it (beyond one statement's lock wait) and then lands.
    void writesWaitOnlyForTheRowsTheyTouch()
    {
        db::Connection holder = DatabaseHelper::openDatabase(m_db);
        holder.exec(QStringLiteral("BEGIN; UPDATE usage_instructions SET instruction_text = 'holder'; "
                                   "UPDATE medicines SET name_2 = 'held' WHERE name_1 = 'a'"));
        QElapsedTimer timer;
        timer.start();
        saveOne(m_db, QStringLiteral("beside"));
        CatalogueStore::addCategory(m_db, QStringLiteral("beside"));
        QVERIFY2(timer.elapsed() < 300, qPrintable(QString::number(timer.elapsed())));

        std::atomic<bool> done = false;
        QString error;
        std::thread writer([&] {
            try {
                const db::EditResult conflict =
                    CatalogueStore::updateUsageInstruction(m_db, {1, QStringLiteral("old")}, QStringLiteral("after"));
                if (conflict)
                    error = QStringLiteral("a conflict with the rolled-back change");
            } catch (const DbError &e) {
                error = e.message();
            }
            done = true;
        });
        QThread::msleep(900); // three lock waits
        QVERIFY(!done);
        // Rolled back: the row is as the writer loaded it, so its change lands.
        holder.exec(QStringLiteral("ROLLBACK"));
        writer.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(
            count(m_db, QStringLiteral("SELECT COUNT(*) FROM usage_instructions WHERE instruction_text = 'after'")),
            qint64(1));

        // Held beyond the retry budget: reported as busy, nothing written.
        db::BusyPolicy policy = db::busyPolicy();
        policy.retryBudgetMs = 700;
        db::setBusyPolicy(policy);
        holder.exec(QStringLiteral("BEGIN; UPDATE usage_instructions SET instruction_text = 'holder'"));
        try {
            (void)CatalogueStore::updateUsageInstruction(m_db, {1, QStringLiteral("after")}, QStringLiteral("never"));
            QFAIL("the held row did not make the change fail");
        } catch (const DbError &e) {
            QCOMPARE(e.cause(), FailureCause::Busy);
        }
        holder.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(
            count(m_db, QStringLiteral("SELECT COUNT(*) FROM usage_instructions WHERE instruction_text = 'never'")),
            qint64(0));
    }

    // The connection goes in the middle of a save (or at its commit) and the server is back a
    // moment later: the save is run again and stored exactly once, with all its lines.
    void aSaveOutlivesALostConnection_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<test::TcpRelay::CutPoint>("point");
        QTest::newRow("lost while writing the lines")
            << QByteArray("INSERT INTO prescription_items") << test::TcpRelay::CutPoint::BeforeForwarding;
        QTest::newRow("lost before the commit arrives")
            << QByteArray("COMMIT") << test::TcpRelay::CutPoint::BeforeForwarding;
        QTest::newRow("lost after the commit, before its answer")
            << QByteArray("COMMIT") << test::TcpRelay::CutPoint::AfterForwarding;
    }
    void aSaveOutlivesALostConnection()
    {
        QFETCH(QByteArray, marker);
        QFETCH(test::TcpRelay::CutPoint, point);
        test::TcpRelay relay(m_db);
        saveOne(relay.url(), QStringLiteral("before")); // a pooled connection through the relay
        relay.cutWhenSent(marker, point);
        std::thread back([&] {
            while (!relay.wasCut())
                QThread::msleep(5);
            QThread::msleep(400);
            relay.resume();
        });
        qint64 id = 0;
        try {
            id = saveOne(relay.url(), QStringLiteral("Zarmina"));
        } catch (const DbError &e) {
            back.join();
            QFAIL(qPrintable(e.message()));
        }
        back.join();
        QVERIFY(relay.wasCut());
        QCOMPARE(count(m_db, QStringLiteral("SELECT COUNT(*) FROM prescriptions WHERE patient_name = 'Zarmina'")),
                 qint64(1));
        QCOMPARE(
            count(m_db, QStringLiteral("SELECT COUNT(*) FROM prescription_items WHERE prescription_id = %1").arg(id)),
            qint64(3));
        QCOMPARE(count(m_db, QStringLiteral("SELECT COUNT(*) FROM prescription_items")), qint64(6));
    }

    // The server goes away in the middle of a save and stays away: the save fails as
    // "cannot reach the clinic server" in the user's language, and no part of it is stored.
    void aServerThatStaysAwayLeavesNoHalfPrescription()
    {
        i18n::setLanguage(QStringLiteral("ps"), false);
        test::TcpRelay relay(m_db);
        relay.cutWhenSent("INSERT INTO prescription_items", test::TcpRelay::CutPoint::BeforeForwarding);
        QElapsedTimer timer;
        timer.start();
        std::optional<Failure> failure = failureOf([&] { saveOne(relay.url(), QStringLiteral("Zarmina")); });
        QVERIFY(relay.wasCut());
        QVERIFY(failure);
        QCOMPARE(failure->cause, FailureCause::ServerUnreachable);
        const QString pashto =
            i18n::loadTexts(QStringLiteral("ps")).value(QStringLiteral("error_cause_server_unreachable"));
        QVERIFY(!pashto.isEmpty());
        QCOMPARE(failure->message(), pashto);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        i18n::setLanguage(QStringLiteral("en"), false);
        QCOMPARE(count(m_db, QStringLiteral("SELECT COUNT(*) FROM prescriptions")), qint64(0));
        QCOMPARE(count(m_db, QStringLiteral("SELECT COUNT(*) FROM prescription_items")), qint64(0));

        // A read of a server that is away fails the same way.
        const std::optional<Failure> read = failureOf([&] { CatalogueStore::loadCategories(relay.url()); });
        QVERIFY(read);
        QCOMPARE(read->cause, FailureCause::ServerUnreachable);
    }
};

QTEST_GUILESS_MAIN(TestServerClinic)
#include "test_server_clinic.moc"
