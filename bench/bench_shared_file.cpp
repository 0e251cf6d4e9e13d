// Several computers saving into one clinic at once, played by processes on this machine: a
// clinic file (SQLite on a local disk, the best case of a shared file) beside a clinic server
// (PostgreSQL), in one run.
//   Saves per second of PrescriptionStore::save (three lines each) with 1, 4 and 8 writer
//   processes, the median and the worst time one save took (waits for the others included),
//   and how many saves failed.
// Usage: bench_shared_file [--saves N] [--restart-server COMMAND] TARGET...
//   TARGET: a clinic file path (created when missing), or "postgresql://user[:password]@host:port/
//   database" of a database the benchmark may write into (an empty one; it gets the clinic's
//   tables). Without the password in the URL, libpq takes PGPASSWORD or ~/.pgpass.
//   Without a target: a clinic file in a temporary folder, and the server in KAVORU_BENCH_PG_URL
//   when that is set.
// The program starts copies of itself as writers ("--writer"). Goals with 8 writers: no save
// fails, the server's saves per second are at least 3 times the file's, and its worst save
// takes at most 1 s.
//   --restart-server COMMAND: in the server's 8-writer round, once half of its saves are done,
//   runs COMMAND (through the shell; e.g. "scripts/pg_cluster.sh restart build/bench-pg"),
//   which restarts the server while the writers save. Goals then: no save fails, none is
//   stored twice, each keeps its three lines. The worst save, which waits for the server, is
//   reported without a goal.
#include "core/prescription_design.h"
#include "core/server_address.h"
#include "data/connection.h"
#include "data/database_helper.h"
#include "data/pg_connection.h"
#include "data/prescription_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kavoru;

namespace {

MedicineLine line(const QString &name, const QString &dose)
{
    MedicineLine l;
    l.name = name;
    l.mg = QStringLiteral("500mg");
    l.qty = QStringLiteral("3");
    l.dose = dose;
    l.timing = QStringLiteral("بعد از غذا");
    return l;
}

// Writer: waits for the start file, saves `count` prescriptions and prints one line per save:
// its time in milliseconds, or "failed".
int runWriter(const QString &db, const QString &tag, int count, const QString &go)
{
    while (!QFile::exists(go))
        QThread::msleep(1);
    const StorageRules &rules = designTwoRules().storage;
    const QList<MedicineLine> lines{line(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-0-1")),
                                    line(QStringLiteral("ORS"), QStringLiteral("0-1-0-1")),
                                    line(QStringLiteral("Zinc"), QStringLiteral("1-1-1-1"))};
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.start();
        try {
            PrescriptionFields fields;
            fields.patientName = tag + QString::number(i);
            fields.diagnosis = QStringLiteral("J06.9");
            PrescriptionStore::save(db, rules, std::nullopt, fields, lines);
            std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e6);
        } catch (const DbError &e) {
            std::printf("failed\n");
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
        // Each line as it is written: the restart starts once half the saves are reported.
        std::fflush(stdout);
    }
    return 0;
}

struct Target {
    QString label;    // "file" or "server"
    QString dbPath;   // without the password
    QString password; // for the writers' environment (PGPASSWORD), never on a command line
};

struct Round {
    int writers = 0;
    double restartSeconds = -1; // how long the restart command took; -1 without one
    int doubled = 0;            // saves stored more than once
    int withoutAllLines = 0;    // saves stored without exactly their three lines
    double savesPerSecond = 0;
    double worstMs = 0;
    double medianMs = 0;
    int saved = 0;
    int failed = 0;
};

void countStoredOnce(const Target &target, const QString &tag, Round &round);

// Counts, for the saves of one round (patient names starting with `tag`), those stored more
// than once and those whose lines are not exactly three.
void countStored(const Target &target, const QString &tag, Round &round)
{
    if (!target.password.isEmpty())
        qputenv("PGPASSWORD", target.password.toUtf8());
    // Read on a connection of its own, tried again while the server is away.
    db::closeIdleServerConnections();
    db::retryWhileBusy([&] { countStoredOnce(target, tag, round); });
}

void countStoredOnce(const Target &target, const QString &tag, Round &round)
{
    db::Connection c = DatabaseHelper::openDatabase(target.dbPath);
    db::Statement doubled = c.prepare(
        QStringLiteral("SELECT COUNT(*) FROM (SELECT patient_name FROM prescriptions WHERE patient_name LIKE ? "
                       "GROUP BY patient_name HAVING COUNT(*) > 1) AS twice"));
    doubled.bind(1, tag + QLatin1Char('%'));
    round.doubled = doubled.step() ? int(doubled.integer(0)) : -1;
    db::Statement lines = c.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT p.id FROM prescriptions p LEFT JOIN prescription_items i "
        "ON i.prescription_id = p.id WHERE p.patient_name LIKE ? GROUP BY p.id HAVING COUNT(i.prescription_id) <> 3) "
        "AS wrong"));
    lines.bind(1, tag + QLatin1Char('%'));
    round.withoutAllLines = lines.step() ? int(lines.integer(0)) : -1;
}

Round runRound(const QString &self, const Target &target, const QString &folder, int writers, int savesEach,
               const QString &restartCommand = {})
{
    const QString go = folder + QStringLiteral("/go-%1-%2").arg(target.label).arg(writers);
    // The saves of this round, told apart from those of other rounds and earlier runs.
    static const qint64 run = QDateTime::currentMSecsSinceEpoch();
    const QString tag = QStringLiteral("r%1-w%2-").arg(run).arg(writers);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!target.password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), target.password);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < writers; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setProcessEnvironment(environment);
        process->start(self, {QStringLiteral("--writer"), target.dbPath, tag + QString::number(i) + QLatin1Char('-'),
                              QString::number(savesEach), go});
        if (!process->waitForStarted())
            qFatal("cannot start a writer");
        processes.push_back(std::move(process));
    }
    QThread::msleep(300); // let every writer reach its wait
    QElapsedTimer timer;
    timer.start();
    QFile(go).open(QIODevice::WriteOnly);
    std::vector<double> times;
    Round round;
    round.writers = writers;
    // The writers' lines as they come, so the restart can start half-way.
    std::vector<QByteArray> output(processes.size());
    std::unique_ptr<QProcess> restart;
    QElapsedTimer restartTimer;
    auto running = [&] {
        for (auto &process : processes)
            if (process->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    while (running() || (restart && restart->state() != QProcess::NotRunning)) {
        qint64 lines = 0;
        for (size_t i = 0; i < processes.size(); ++i) {
            processes[i]->waitForReadyRead(5);
            output[i] += processes[i]->readAllStandardOutput();
            lines += output[i].count('\n');
        }
        if (!restartCommand.isEmpty() && !restart && lines >= qint64(writers) * savesEach / 2) {
            restart = std::make_unique<QProcess>();
            restart->setProcessChannelMode(QProcess::ForwardedChannels);
            restartTimer.start();
            restart->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), restartCommand});
        }
        if (restart && restart->state() == QProcess::NotRunning && round.restartSeconds < 0)
            round.restartSeconds = double(restartTimer.nsecsElapsed()) / 1e9;
        else if (restart)
            restart->waitForFinished(0);
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        processes[i]->waitForFinished(-1);
        output[i] += processes[i]->readAllStandardOutput();
        for (const QByteArray &row : output[i].split('\n')) {
            if (row.isEmpty())
                continue;
            if (row == "failed")
                ++round.failed;
            else
                times.push_back(row.toDouble());
        }
    }
    if (restart && (restart->exitStatus() != QProcess::NormalExit || restart->exitCode() != 0))
        std::fprintf(stderr, "the restart command failed: %s\n", qPrintable(restartCommand));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!restartCommand.isEmpty())
        countStored(target, tag, round);
    std::sort(times.begin(), times.end());
    round.saved = int(times.size());
    round.savesPerSecond = round.saved / seconds;
    round.worstMs = times.empty() ? 0 : times.back();
    round.medianMs = times.empty() ? 0 : times[times.size() / 2];
    return round;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QStringLiteral("--writer"))
        return runWriter(args.at(2), args.at(3), args.at(4).toInt(), args.at(5));

    args.removeFirst();
    int savesEach = 200;
    QString restartCommand;
    while (args.size() >= 2 && args.first().startsWith(QStringLiteral("--"))) {
        if (args.first() == QStringLiteral("--saves"))
            savesEach = std::max(1, args.at(1).toInt());
        else if (args.first() == QStringLiteral("--restart-server"))
            restartCommand = args.at(1);
        else
            break;
        args = args.mid(2);
    }
    QTemporaryDir dir;
    if (args.isEmpty()) {
        args << dir.filePath(QStringLiteral("clinic.db"));
        if (!qEnvironmentVariableIsEmpty("KAVORU_BENCH_PG_URL"))
            args << qEnvironmentVariable("KAVORU_BENCH_PG_URL");
    }
    std::vector<Target> targets;
    for (const QString &arg : args) {
        if (db::isServerPath(arg)) {
            const std::optional<ServerAddress> address = ServerAddress::fromUrl(arg);
            if (!address) {
                std::fprintf(stderr, "not a server address: %s\n", qPrintable(withoutPassword(arg)));
                return 2;
            }
            QString password = address->password;
            if (password.isEmpty())
                password = qEnvironmentVariable("PGPASSWORD");
            targets.push_back({QStringLiteral("server"), address->url(), password});
        } else {
            targets.push_back({QStringLiteral("file"), arg, {}});
        }
    }
    for (const Target &target : targets) {
        try {
            if (!target.password.isEmpty())
                qputenv("PGPASSWORD", target.password.toUtf8());
            DatabaseHelper::openClinicDatabase(target.dbPath);
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(target.dbPath), qPrintable(e.message()));
            return 1;
        }
    }

    std::printf("%d saves per writer process, 3 medicine lines each\n", savesEach);
    std::printf("%-7s %-60s %7s %9s %11s %10s %6s %6s\n", "engine", "clinic", "writers", "saves/s", "median ms",
                "worst ms", "saved", "failed");
    bool ok = true;
    std::vector<std::vector<Round>> results(targets.size());
    for (int writers : {1, 4, 8}) {
        for (size_t t = 0; t < targets.size(); ++t) {
            const bool restarting = writers == 8 && targets[t].label == QLatin1String("server");
            const Round r = runRound(app.applicationFilePath(), targets[t], dir.path(), writers, savesEach,
                                     restarting ? restartCommand : QString());
            results[t].push_back(r);
            std::printf("%-7s %-60s %7d %9.0f %11.2f %10.1f %6d %6d\n", qPrintable(targets[t].label),
                        qPrintable(targets[t].dbPath.right(60)), writers, r.savesPerSecond, r.medianMs, r.worstMs,
                        r.saved, r.failed);
            if (r.restartSeconds >= 0)
                std::printf("  the server restarted half-way (the command took %.2f s): %d saves stored twice, "
                            "%d without their three lines (goal: 0 and 0)\n",
                            r.restartSeconds, r.doubled, r.withoutAllLines);
            std::fflush(stdout);
            ok = ok && r.failed == 0 && r.saved == writers * savesEach;
            if (restarting && !restartCommand.isEmpty())
                ok = ok && r.restartSeconds >= 0 && r.doubled == 0 && r.withoutAllLines == 0;
        }
    }
    std::printf("every save landed: %s (goal: yes)\n", ok ? "yes" : "no");

    // The goals of 8 writers: the server beside the file.
    const Round *file = nullptr;
    const Round *server = nullptr;
    for (size_t t = 0; t < targets.size(); ++t) {
        const Round *eight = &results[t].back();
        (targets[t].label == QLatin1String("file") ? file : server) = eight;
    }
    if (server && server->restartSeconds >= 0) {
        std::printf("server, 8 writers, restarted: worst save %.0f ms (it waited for the server)\n", server->worstMs);
    } else if (server) {
        std::printf("server, 8 writers: worst save %.0f ms (goal: at most 1000 ms)\n", server->worstMs);
        ok = ok && server->worstMs <= 1000;
    }
    if (server && server->restartSeconds < 0) {
        if (file && file->savesPerSecond > 0) {
            const double ratio = server->savesPerSecond / file->savesPerSecond;
            std::printf("server / file, 8 writers: %.1f times the saves per second (goal: at least 3)\n", ratio);
            ok = ok && ratio >= 3;
        }
    }
    return ok ? 0 : 1;
}
