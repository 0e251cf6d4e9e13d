// Several computers saving into one clinic file, played by processes on one local file.
//   Saves per second of PrescriptionStore::save (three lines each) with 1 and 4 writer
//   processes, and with 4 the worst time one save took (waits for the others included) and
//   how many saves failed (goal: none).
// Usage: bench_shared_file [saves per writer, default 200]
// The program starts copies of itself as writers ("--writer").
#include "core/prescription_design.h"
#include "data/database_helper.h"
#include "data/prescription_store.h"

#include <QCoreApplication>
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
            PrescriptionStore::save(db, rules, std::nullopt,
                                    {{QStringLiteral("patient_name"), tag + QString::number(i)},
                                     {QStringLiteral("diagnosis"), QStringLiteral("J06.9")}},
                                    lines);
            std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e6);
        } catch (const DbError &e) {
            std::printf("failed\n");
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
    }
    return 0;
}

struct Round {
    double savesPerSecond = 0;
    double worstMs = 0;
    double medianMs = 0;
    int saved = 0;
    int failed = 0;
};

Round runRound(const QString &self, const QString &folder, int writers, int savesEach)
{
    const QString db = folder + QStringLiteral("/clinic%1.db").arg(writers);
    const QString go = folder + QStringLiteral("/go%1").arg(writers);
    DatabaseHelper::openClinicDatabase(db);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < writers; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(self, {QStringLiteral("--writer"), db, QStringLiteral("w%1-").arg(i),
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
    for (auto &process : processes) {
        process->waitForFinished(-1);
        for (const QByteArray &row : process->readAllStandardOutput().split('\n')) {
            if (row.isEmpty())
                continue;
            if (row == "failed")
                ++round.failed;
            else
                times.push_back(row.toDouble());
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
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
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QStringLiteral("--writer"))
        return runWriter(args.at(2), args.at(3), args.at(4).toInt(), args.at(5));

    const int savesEach = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 200;
    QTemporaryDir dir;
    bool ok = true;
    for (int writers : {1, 4}) {
        const Round r = runRound(app.applicationFilePath(), dir.path(), writers, savesEach);
        std::printf("%d writer process(es) x %d saves: %.0f saves/s, median save %.2f ms, worst save "
                    "%.1f ms, %d saved, %d failed\n",
                    writers, savesEach, r.savesPerSecond, r.medianMs, r.worstMs, r.saved, r.failed);
        ok = ok && r.failed == 0 && r.saved == writers * savesEach;
    }
    std::printf("every save landed: %s (goal: yes)\n", ok ? "yes" : "no");
    return ok ? 0 : 1;
}
