// Prescriptions list benchmark.
//   bench_prescriptions_list [ROWS] [URL]
// ROWS: the prescriptions of the clinic (default 100,000; make_clinic's amounts for that N).
// URL: a clinic server's database, postgresql://user:password@host:port/database, instead of
// a clinic file made in a temporary folder. An empty database is filled first by make_clinic
// (beside this program); one that holds ROWS prescriptions already (an earlier run) is used as
// it is.
// Timed, each through the screen the doctor uses:
//   load: the screen created to its first rows painted (goal: file <= 300 ms, server <= 500 ms);
//   keystroke: a letter typed into either search box to the new result's first rows painted,
//     Latin and Pashto words typed and deleted (goal: file median <= 16 ms, server <= 30 ms);
//     the count of the result follows it, timed apart;
//   scrolling: a page down anywhere in the list to its rows painted (goal <= 16 ms), and a jump
//     of the scroll bar to anywhere;
//   the dashboard's counts (the overview's store read, goal <= 300 ms);
//   peak memory of the process.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "bench_support.h"
#include "list_screen.h"

#include "core/server_address.h"
#include "data/database_helper.h"
#include "data/overview_store.h"
#include "data/search_index.h"
#include "records/prescriptions_list_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace kavoru;

namespace {

qint64 prescriptionCount(const QString &path)
{
    db::Connection c = DatabaseHelper::openClinicDatabase(path);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions"));
}

} // namespace

int main(int argc, char *argv[])
{
    bench::ScreenBenchApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    const int rows = args.size() > 1 ? args.at(1).toInt(&ok) : 100000;
    if (!ok || rows < 1 || args.size() > 3) {
        std::fprintf(stderr, "usage: bench_prescriptions_list [ROWS] [postgresql://user:password@host:port/db]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = args.size() > 2 ? args.at(2) : dir.filePath(QStringLiteral("clinic.db"));
    const bool server = db::isServerPath(path);
    const QString where = server ? withoutPassword(path) : QStringLiteral("a clinic file");
    std::printf("%d prescriptions, %s\n", rows, qPrintable(where));
    std::fflush(stdout);

    QElapsedTimer made;
    made.start();
    const qint64 held = prescriptionCount(path);
    if (held == 0) {
        // By make_clinic in a process of its own, so that its memory is not counted as the list's.
        const QString maker = QCoreApplication::applicationDirPath() + QStringLiteral("/make_clinic");
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(maker, {path, QStringLiteral("doctor"), QStringLiteral("pw"), QString::number(rows)});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            qFatal("make_clinic failed");
        std::printf("clinic made in %.1f s\n", made.nsecsElapsed() / 1e9);
    } else if (held != rows) {
        std::fprintf(stderr, "the database holds %lld prescriptions, not %d\n", held, rows);
        return 2;
    }
    // A server's indexes (a file's are kept by its triggers from the start).
    search::build(path);
    const double baseline = bench::currentMemoryMiB();

    QVector<double> samples;
    for (int i = 0; i <= 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        ui::PrescriptionsListScreen *screen = bench::openListScreen<ui::PrescriptionsListScreen>(path);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (screen->shownIds().isEmpty())
            qFatal("the screen shows no rows");
        delete screen;
        if (i > 0) // the first run warms the caches
            samples << ms;
    }
    const bench::Timing load = bench::summarise(samples);
    bench::report(QStringLiteral("load to the first rows painted"), load);

    ui::PrescriptionsListScreen *screen = bench::openListScreen<ui::PrescriptionsListScreen>(path);
    ui::CardListView *view = screen->listView();
    if (!bench::waitFor([&] { return screen->resultSize() >= rows; }))
        qFatal("the count never came");
    std::printf("rows held by the list: %.1f MiB more resident memory\n", bench::currentMemoryMiB() - baseline);

    // Scrolling, once the keys of the pages' ends are in (read in the background).
    QThread::msleep(1500);
    QCoreApplication::processEvents();
    QScrollBar *bar = view->verticalScrollBar();
    QVector<double> jumps;
    QVector<double> pages;
    for (int spot = 1; spot <= 9; ++spot) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(int(qint64(bar->maximum()) * spot / 10));
        if (!bench::waitFor([&] { return bench::visibleRowsRead(view); }))
            qFatal("a jump's rows never came");
        view->viewport()->repaint();
        jumps << timer.nsecsElapsed() / 1e6;
        for (int step = 0; step < 5; ++step) {
            QElapsedTimer page;
            page.start();
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            if (!bench::waitFor([&] { return bench::visibleRowsRead(view); }))
                qFatal("a page's rows never came");
            view->viewport()->repaint();
            pages << page.nsecsElapsed() / 1e6;
        }
    }
    bar->setValue(0);
    const bench::Timing jump = bench::summarise(jumps);
    const bench::Timing page = bench::summarise(pages);
    bench::report(QStringLiteral("scroll bar jumped anywhere to rows painted"), jump);
    bench::report(QStringLiteral("a page down anywhere to rows painted"), page);

    auto *patient = screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"));
    auto *diagnosis = screen->findChild<QLineEdit *>(QStringLiteral("diagnosisSearchBox"));
    // Typing into each box and deleting it again, each keystroke's result painted.
    const QList<std::pair<QLineEdit *, QString>> words{
        {patient, QStringLiteral("ahmad")}, {patient, QStringLiteral("زرمینه")}, {diagnosis, QStringLiteral("fever")}};
    samples.clear();
    QVector<double> counts;
    for (const auto &[box, word] : words) {
        for (int round = 0; round < 3; ++round) {
            QStringList texts;
            for (int n = 1; n <= word.size(); ++n)
                texts << word.left(n);
            for (int n = int(word.size()) - 1; n >= 0; --n)
                texts << word.left(n);
            for (const QString &text : std::as_const(texts)) {
                QElapsedTimer timer;
                timer.start();
                box->setText(text);
                if (!bench::waitFor([&] { return !screen->isSearching(); }))
                    qFatal("a search never came");
                screen->repaint();
                samples << timer.nsecsElapsed() / 1e6;
                if (!bench::waitFor([&] { return screen->isCounted(); }))
                    qFatal("a count never came");
                counts << timer.nsecsElapsed() / 1e6;
            }
        }
    }
    const bench::Timing keystroke = bench::summarise(samples);
    const bench::Timing counted = bench::summarise(counts);
    bench::report(QStringLiteral("one keystroke to its first rows painted"), keystroke);
    bench::report(QStringLiteral("one keystroke to its result counted"), counted);
    delete screen;

    samples.clear();
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        Overview overview;
        OverviewStore::load(path, overview);
        samples << timer.nsecsElapsed() / 1e6;
    }
    bench::report(QStringLiteral("the dashboard's counts read"), bench::summarise(samples));

    std::printf("%d rows: load median %.1f ms, keystroke median %.2f ms, worst %.2f ms, peak memory %.1f MiB\n", rows,
                load.medianMs, keystroke.medianMs, keystroke.maxMs, bench::peakMemoryMiB());
    return 0;
}
