// Catalogue benchmarks.
//   Import of a 10,000-row medicines CSV into a clinic file, against the sqlite3 shell's
//   ".import" of the same file into a fresh table (goal: ratio <= 2)
//   Medicines screen with 50,000 rows: load to its first rows painted (goal <= 300 ms), one
//   filter keystroke to its first rows painted
//   (goal <= 16 ms); scrolling 100,000 rows, one page per frame, each page read first
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Needs `sqlite3` on the PATH for the
// comparison.
#include "bench_support.h"
#include "list_screen.h"
#include "clinic_generator.h"

#include "data/medicines_csv.h"
#include "catalogue/medicines_screen.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kavoru;

namespace {

bench::Timing summarise(QVector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const int n = int(samples.size());
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    return {median, samples.front(), samples.back(), n};
}

void copyFresh(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-journal"));
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

// Starts a screen and waits until its first load is shown.
} // namespace

int main(int argc, char *argv[])
{
    bench::ScreenBenchApplication app(argc, argv);
    QTemporaryDir dir;

    // ---- CSV import ---------------------------------------------------------------------
    const QString source = dir.filePath(QStringLiteral("source.db"));
    bench::generateClinic(source, QStringLiteral("doctor"), QStringLiteral("pw"), {20, 10000, 0, 0});
    const QString csvPath = dir.filePath(QStringLiteral("medicines.csv"));
    {
        QFile csv(csvPath);
        if (!csv.open(QIODevice::WriteOnly))
            qFatal("cannot write the CSV file");
        csv.write(catalogue::exportMedicinesCsv(source));
    }
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    bench::generateClinic(empty, QStringLiteral("doctor"), QStringLiteral("pw"), {12, 0, 0, 0});

    const int runs = 9;
    const QString target = dir.filePath(QStringLiteral("target.db"));
    QVector<double> samples;
    for (int i = 0; i <= runs; ++i) {
        copyFresh(empty, target);
        QElapsedTimer timer;
        timer.start();
        const catalogue::ImportOutcome outcome = catalogue::importMedicinesCsv(target, csvPath);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (outcome.kind != catalogue::ImportOutcome::Kind::Imported || outcome.imported != 10000)
            qFatal("import failed: %s", qPrintable(outcome.failure.details));
        if (i > 0) // the first run warms the file cache
            samples << ms;
    }
    const bench::Timing import = summarise(samples);
    bench::report(QStringLiteral("import 10,000-row medicines CSV"), import);

    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        std::printf("sqlite3 not found: no comparison\n");
    } else {
        auto runShell = [&](const QStringList &args) {
            QProcess process;
            process.start(sqlite3, args);
            if (!process.waitForFinished(60000) || process.exitCode() != 0)
                qFatal("sqlite3 failed: %s", process.readAllStandardError().constData());
            return process.readAllStandardOutput();
        };
        const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
        samples.clear();
        for (int i = 0; i <= runs; ++i) {
            QFile::remove(fresh);
            QElapsedTimer timer;
            timer.start();
            runShell({fresh, QStringLiteral(".import --csv %1 meds").arg(csvPath)});
            if (i > 0)
                samples << timer.nsecsElapsed() / 1e6;
        }
        if (runShell({fresh, QStringLiteral("SELECT COUNT(*) FROM meds")}).trimmed() != "10000")
            qFatal("sqlite3 imported a different number of rows");
        const bench::Timing shell = summarise(samples);
        bench::report(QStringLiteral("sqlite3 .import of the same file (process)"), shell);
        samples.clear();
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            runShell({QStringLiteral(":memory:"), QStringLiteral("SELECT 1")});
            if (i > 0)
                samples << timer.nsecsElapsed() / 1e6;
        }
        bench::report(QStringLiteral("  of which sqlite3 start-up (SELECT 1)"), summarise(samples));
        std::printf("import / sqlite3 .import ratio: %.2f (goal <= 2)\n", import.medianMs / shell.medianMs);
        std::printf("  same with hyperfine: hyperfine 'sqlite3 fresh.db \".import --csv medicines.csv meds\"'\n");
    }

    // ---- Medicines screen with 50,000 rows ----------------------------------------------
    const QString big = dir.filePath(QStringLiteral("big.db"));
    bench::generateClinic(big, QStringLiteral("doctor"), QStringLiteral("pw"), {40, 50000, 0, 0});
    samples.clear();
    for (int i = 0; i <= 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        ui::MedicinesScreen *screen = bench::openListScreen<ui::MedicinesScreen>(big);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!bench::waitFor([screen] { return screen->isCounted(); }) || screen->resultSize() != 50000)
            qFatal("the screen counts %d rows", screen->resultSize());
        delete screen;
        if (i > 0)
            samples << ms;
    }
    const bench::Timing load = summarise(samples);
    bench::report(QStringLiteral("medicines screen, 50,000 rows: load to the first rows painted"), load);

    {
        ui::MedicinesScreen *screen = bench::openListScreen<ui::MedicinesScreen>(big);
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("searchBox"));
        // Typing a name and deleting it again, repainting the window after each keystroke's
        // result is in.
        const QString word = QStringLiteral("amoxi");
        QStringList texts;
        for (int round = 0; round < 4; ++round) {
            for (int n = 1; n <= word.size(); ++n)
                texts << word.left(n);
            for (int n = word.size() - 1; n >= 0; --n)
                texts << word.left(n);
        }
        samples.clear();
        for (const QString &text : std::as_const(texts)) {
            QElapsedTimer timer;
            timer.start();
            search->setText(text);
            if (!bench::waitFor([screen] { return !screen->isSearching(); }))
                qFatal("a search never came");
            screen->repaint();
            samples << timer.nsecsElapsed() / 1e6;
        }
        const bench::Timing keystroke = summarise(samples);
        bench::report(QStringLiteral("one filter keystroke (its first rows painted)"), keystroke);
        std::printf("load median %.1f ms (goal <= 300), keystroke median %.2f ms, worst %.2f ms (goal <= 16)\n",
                    load.medianMs, keystroke.medianMs, keystroke.maxMs);
        delete screen;
    }

    // ---- Scrolling 100,000 rows ---------------------------------------------------------
    {
        const QString huge = dir.filePath(QStringLiteral("huge.db"));
        bench::generateClinic(huge, QStringLiteral("doctor"), QStringLiteral("pw"), {40, 100000, 0, 0});
        const double before = bench::currentMemoryMiB();
        ui::MedicinesScreen *screen = bench::openListScreen<ui::MedicinesScreen>(huge);
        if (!bench::waitFor([screen] { return screen->isCounted(); }))
            qFatal("the count never came");
        std::printf("100,000 rows listed: %.1f MiB more resident memory\n", bench::currentMemoryMiB() - before);
        QScrollBar *bar = screen->listView()->verticalScrollBar();
        samples.clear();
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue((bar->value() + bar->pageStep()) % bar->maximum());
            if (!bench::waitFor([screen] { return bench::visibleRowsRead(screen->listView()); }))
                qFatal("a page's rows never came");
            screen->listView()->viewport()->repaint();
            samples << timer.nsecsElapsed() / 1e6;
        }
        bench::report(QStringLiteral("scroll one page of 100,000 rows, its rows read + repaint"), summarise(samples));
        delete screen;
    }
    return 0;
}
