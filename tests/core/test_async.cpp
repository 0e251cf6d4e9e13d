#include "core/async.h"
#include "core/log.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kavoru;

class TestAsync : public QObject
{
    Q_OBJECT
private slots:
    void resultArrivesOnOwnersThread()
    {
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
            });
        QTRY_COMPARE(result, 42);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(thenThread, QThread::currentThread());
    }

    // A screen that is gone when the work ends does not update itself.
    void ownerGoneSkipsThen()
    {
        auto *owner = new QObject;
        QSemaphore release;
        std::atomic<bool> workDone{false};
        bool thenCalled = false;
        runInBackground(
            owner,
            [&] {
                release.acquire();
                workDone = true;
            },
            [&] { thenCalled = true; });
        delete owner;
        release.release();
        QTRY_VERIFY(workDone.load());
        QTest::qWait(50);
        QVERIFY(!thenCalled);
    }

    void throwingWorkIsLogged()
    {
        test::TestEnvironment env;
        QObject owner;
        bool thenCalled = false;
        runInBackground(
            &owner, []() -> int { throw std::runtime_error("disk on fire"); },
            [&](int) { thenCalled = true; });
        QTRY_VERIFY(!diagnostics::recentLines().isEmpty());
        QVERIFY(diagnostics::recentLines().last().endsWith(QStringLiteral("disk on fire")));
        QVERIFY(!thenCalled);
    }

    void logLineGoesToFile()
    {
        test::TestEnvironment env;
        diagnostics::logError(QStringLiteral("Error loading medicines: "), QStringLiteral("no such table: medicines"));
        QFile file(diagnostics::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll())
                    .contains(QStringLiteral("Error loading medicines: no such table: medicines")));
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
