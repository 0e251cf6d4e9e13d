/*
 * Tests runInBackground, which runs work on a pool thread and then calls back on the owner's
 * thread, with the result or with a Failure made from the exception. A test starts the work and
 * waits with a QTRY macro, which runs the event loop that delivers the callback. The callbacks
 * write to locals of the test by reference, so a test must not return while one may still come.
 * The last two tests need no background work: they check the wording of a Failure and the log
 * file.
 */
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kavoru;

class TestAsync : public QObject
{
    Q_OBJECT
private slots:
    void resultArrivesOnOwnersThread()
    {
        // Lives on the test's thread, which is therefore the thread where the callback is
        // expected.
        QObject owner;
        QThread *workThread = nullptr;
        QThread *thenThread = nullptr;
        int result = 0;
        runInBackground(
            &owner,
            [&workThread] {
                workThread = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                thenThread = QThread::currentThread();
                result = value;
            },
            [](const Failure &) { QFAIL("the work did not fail"); });
        // Once the result is here both thread pointers are set: workThread before the work
        // returned, thenThread in the same callback as the result.
        QTRY_COMPARE(result, 42);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(thenThread, QThread::currentThread());
    }

    // Many pieces of work at once, more than the pool has threads: each result, made on a
    // pool thread, reaches its own `then` once and whole, on the owner's thread.
    void manyWorksAtOnceEachReachTheirThen()
    {
        constexpr int works = 64;
        QObject owner;
        QHash<int, QStringList> results;
        // A plain bool is enough, as it is touched only in the callbacks, which are meant to run
        // one after another on the owner's thread.
        bool offThread = false;
        for (int i = 0; i < works; ++i) {
            // The index is captured by value: the loop has moved on by the time the work and its
            // callback run.
            runInBackground(
                &owner,
                [i] {
                    QStringList rows;
                    for (int r = 0; r < 50; ++r)
                        rows << QStringLiteral("work %1 row %2").arg(i).arg(r);
                    return rows;
                },
                [&, i](QStringList rows) {
                    offThread = offThread || QThread::currentThread() != owner.thread();
                    // A second delivery for the same index would overwrite the first unnoticed, so
                    // it is checked before the insert.
                    QVERIFY(!results.contains(i));
                    results.insert(i, std::move(rows));
                },
                [](const Failure &) { QFAIL("the work did not fail"); });
        }
        QVERIFY(ioPool()->maxThreadCount() >= 8);
        // The keys are unique, so a size of 64 means that every index from 0 to 63 has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), works, 20000);
        QVERIFY(!offThread);
        for (int i = 0; i < works; ++i) {
            QCOMPARE(results.value(i).size(), 50);
            // Rows run from 0 to 49. A full count and the right last row show that the list came
            // across whole and under its own index.
            QCOMPARE(results.value(i).last(), QStringLiteral("work %1 row 49").arg(i));
        }
    }

    // A screen that is gone when the work ends does not update itself.
    void ownerGoneSkipsThen()
    {
        // Gone with or without a failure: neither callback runs.
        for (const bool fails : {false, true}) {
            // On the heap, so that it can be deleted while its work is still running.
            auto *owner = new QObject;
            // Starts at 0, so the work blocks in acquire() until the test lets it go. This makes
            // sure that the owner is gone before the work ends, whatever the timing.
            QSemaphore release;
            // Atomic because the pool thread sets it while the test's thread polls it.
            std::atomic<bool> workDone{false};
            bool called = false;
            runInBackground(
                owner,
                [&release, &workDone, fails] {
                    release.acquire();
                    workDone = true;
                    if (fails)
                        throw std::runtime_error("too late");
                },
                [&] { called = true; }, [&](const Failure &) { called = true; });
            // Must come before release(); the other way round, the work could end with its owner
            // still alive.
            delete owner;
            release.release();
            QTRY_VERIFY(workDone.load());
            // workDone is set before the work returns or throws, so a callback could still be on
            // its way. The pause runs the event loop long enough for a wrong one to show up.
            QTest::qWait(50);
            QVERIFY(!called);
        }
    }

    // The screen's handler logs the failure: its fixed English prefix and the details.
    void throwingWorkIsLogged_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("line");
        // The cause is carried as an int and turned back into a FailureCause where the work
        // throws.
        QTest::newRow("details") << int(FailureCause::Unexpected) << QStringLiteral("disk on fire")
                                 << QStringLiteral("Error loading notes: disk on fire");
        // Without details the line still says which cause it was.
        QTest::newRow("cause only") << int(FailureCause::Busy) << QString()
                                    << QStringLiteral("Error loading notes: error_cause_busy");
    }
    void throwingWorkIsLogged()
    {
        QFETCH(int, cause);
        QFETCH(QString, details);
        QFETCH(QString, line);
        test::TestEnvironment env;
        QObject owner;
        bool thenCalled = false;
        bool handled = false;
        // The work needs its written return type: its body only throws, so the compiler would
        // deduce void, and `then` takes an int.
        runInBackground(
            &owner, [cause, details]() -> int { throw DbError(details, FailureCause(cause)); },
            [&](int) { thenCalled = true; },
            [&](const Failure &failure) {
                logFailure(QStringLiteral("Error loading notes: "), failure);
                handled = true;
            });
        // Set after logFailure has returned, so the line is already in the recent lines.
        QTRY_VERIFY(handled);
        QCOMPARE(diagnostics::recentLines().last(), line);
        QVERIFY(!thenCalled);
    }

    // Whatever the work throws reaches the error callback on the owner's thread, with the
    // cause a DbError names and the engine's text as details; `then` is not called.
    void everyExceptionReachesTheErrorCallback_data()
    {
        // Selects what the work throws: 0 a DbError, 1 a std::runtime_error, 2 a plain int.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("details");
        QTest::newRow("DbError") << 0 << int(FailureCause::Busy) << QStringLiteral("database is locked");
        QTest::newRow("std::exception") << 1 << int(FailureCause::Unexpected) << QStringLiteral("disk on fire");
        QTest::newRow("not an exception") << 2 << int(FailureCause::Unexpected) << QStringLiteral("unknown exception");
    }
    void everyExceptionReachesTheErrorCallback()
    {
        QFETCH(int, kind);
        QFETCH(int, cause);
        QFETCH(QString, details);
        QObject owner;
        bool thenCalled = false;
        // Empty until the error callback runs, so a Failure with default values cannot pass for
        // one that never came.
        std::optional<Failure> seen;
        QThread *errorThread = nullptr;
        runInBackground(
            &owner,
            [kind]() -> int {
                if (kind == 0)
                    throw DbError(QStringLiteral("database is locked"), FailureCause::Busy, 5);
                if (kind == 1)
                    throw std::runtime_error("disk on fire");
                // An int has no what() to take a text from, so the details are the fixed "unknown
                // exception" and the cause is Unexpected.
                throw 42;
            },
            [&](int) { thenCalled = true; },
            [&](const Failure &failure) {
                errorThread = QThread::currentThread();
                seen = failure;
            });
        QTRY_VERIFY(seen.has_value());
        QCOMPARE(int(seen->cause), cause);
        QCOMPARE(seen->details, details);
        QCOMPARE(errorThread, QThread::currentThread());
        QVERIFY(!thenCalled);
    }

    // A `then` that throws is a failure of the operation too.
    void throwingThenReachesTheErrorCallback()
    {
        // The work itself succeeds with 1; only the callback throws. Its exception must be caught
        // before it gets into Qt's event loop, which does not support exceptions passing through
        // it.
        QObject owner;
        std::optional<Failure> seen;
        runInBackground(
            &owner, [] { return 1; }, [](int) { throw std::runtime_error("bad row"); },
            [&](const Failure &failure) { seen = failure; });
        QTRY_VERIFY(seen.has_value());
        QCOMPARE(seen->details, QStringLiteral("bad row"));
    }

    // The user's text names the cause in the active language and keeps the engine's text as
    // one left-to-right run on a line of its own.
    void failureMessageNamesTheCause()
    {
        test::TestEnvironment env;
        i18n::setLanguage(QStringLiteral("en"), false);
        const Failure busy{FailureCause::Busy, QStringLiteral("database is locked")};
        QVERIFY(busy.message().contains(QStringLiteral("Another computer")));
        const QStringList lines = busy.messageWithDetails().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], busy.message());
        QVERIFY(lines[1].contains(QStringLiteral("database is locked")));
        i18n::setLanguage(QStringLiteral("ps"), false);
        // An untranslated key would also lack the English words, so this first rules out that the
        // message is just the key.
        QVERIFY(busy.message() != QLatin1String(failureMessageKey(FailureCause::Busy)));
        QVERIFY(!busy.message().contains(QStringLiteral("Another computer")));
        // Without details there is no second line: the whole text is the translated cause.
        const Failure damaged{FailureCause::Damaged, {}};
        QCOMPARE(damaged.messageWithDetails(), i18n::tr("error_cause_damaged"));
    }

    void logLineGoesToFile()
    {
        test::TestEnvironment env;
        // The two parts are joined as they are; the colon and space in the logged line come from
        // the prefix.
        diagnostics::logError(QStringLiteral("Error loading medicines: "), QStringLiteral("no such table: medicines"));
        QFile file(diagnostics::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll())
                    .contains(QStringLiteral("Error loading medicines: no such table: medicines")));
    }
};

// No widgets are used, so a QCoreApplication is enough. It is still needed, as the callbacks
// arrive through its event loop.
QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
