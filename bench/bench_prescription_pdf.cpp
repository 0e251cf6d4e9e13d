// Export of a prescription through the save's own capture: the sheets laid out for paper off
// screen from the draft, checked, recorded and made into the A4 PDF, which is written to disk
// (one page a sheet). Each design is measured twice in one run: the PDF of text (the default)
// and the PDF as a picture (the setting), side by side.
//   goal: every design in the registry, 10 medicine lines, PDF of text: median <= 100 ms
//   goal: Design Two, 25 medicine lines (three sheets), PDF of text: median <= 200 ms
//   goal: a PDF of text at most 150 kB a page
//   goal: added peak memory of the first export <= 200 MB
// "--keep FOLDER" leaves the last PDF of each design and form there, to look at; "--design N"
// measures design N alone and "--lines L" with L lines instead of 10, to profile it.
#include "bench_support.h"
#include "clinic_generator.h"

#include "core/preferences.h"
#include "core/prescription_file_name.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/session/prescription_session.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace kavoru;

namespace {

// Lets the peak resident size start again from the current one (Linux).
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void fill(ui::PrescriptionDraft *workflow, int lines)
{
    workflow->setField(Field::PatientName, QStringLiteral("احمد ولي"));
    workflow->setField(Field::Age, QStringLiteral("34/M"));
    workflow->setField(Field::Weight, QStringLiteral("72"));
    workflow->setField(Field::Bp, QStringLiteral("120/80"));
    workflow->setField(Field::Diagnosis, QStringLiteral("Acute bronchitis"));
    workflow->setField(Field::Parhez, QStringLiteral("غوړ خواړه مه خورئ"));
    for (int i = 0; i < lines; ++i) {
        MedicineLine line;
        line.name = QStringLiteral("Medicine %1").arg(i + 1);
        line.name2 = QStringLiteral("Brand %1").arg(i + 1);
        line.category = i % 2 ? QStringLiteral("Antibiotics") : QStringLiteral("مسکن");
        line.mg = QStringLiteral("500mg");
        line.qty = QStringLiteral("%1").arg(i + 2);
        line.dose = QStringLiteral("1-0-%1-1").arg(i % 3);
        line.timing = QStringLiteral("بعد از غذا");
        line.instruction = QStringLiteral("له اوبو سره وخورئ");
        workflow->addLine(line);
    }
    QApplication::processEvents();
}

struct Result {
    bool ok = false;
    double medianMs = 0;
    int pages = 0;
    qint64 bytes = 0;
};

// The export of the open screen's prescription, as the save does it: the pages taken and
// checked (on the UI thread), then the PDF file written.
Result exportOnce(ui::PrescriptionDesignScreen *screen, const QString &pdfPath)
{
    const ui::CapturedSheets captured = screen->captureSheets();
    if (!captured.unprinted.isEmpty() || captured.pages.isEmpty())
        return {};
    writePdfFile(captured.pages.pdf, pdfPath);
    return {true, 0, captured.pages.count(), QFile(pdfPath).size()};
}

Result measureForm(ui::PrescriptionDesignScreen *screen, const QString &label, const QString &pdfPath,
                   bool reportMemory)
{
    if (reportMemory) {
        // Peak memory of the first export of the screen, above what the program held before it.
        resetPeakMemory();
        const double before = bench::currentMemoryMiB();
        QElapsedTimer first;
        first.start();
        exportOnce(screen, pdfPath);
        std::printf("%s: first export %lld ms, added peak memory %.1f MiB (goal <= 200 MB)\n", qPrintable(label),
                    static_cast<long long>(first.elapsed()), bench::peakMemoryMiB() - before);
    }
    Result result = exportOnce(screen, pdfPath);
    if (!result.ok) {
        std::fprintf(stderr, "%s: the save would refuse the prescription\n", qPrintable(label));
        return result;
    }
    const bench::Timing timing = bench::measure([&] { exportOnce(screen, pdfPath); }, 15, 2);
    bench::report(QStringLiteral("%1: capture + PDF written (%2 page(s))").arg(label).arg(result.pages), timing);
    result.medianMs = timing.medianMs;
    std::printf("%s: %lld bytes, %lld bytes a page\n", qPrintable(label), static_cast<long long>(result.bytes),
                static_cast<long long>(result.bytes / qMax(1, result.pages)));
    return result;
}

struct Pair {
    Result text;
    Result picture;
};

Pair measureDesign(int design, const QString &dbPath, const QString &pdfPath, int lines, bool reportMemory,
                   const QString &keep)
{
    std::unique_ptr<ui::PrescriptionDesignScreen> screen(ui::DesignRegistry::create(design, dbPath, std::nullopt));
    screen->resize(1200, 900);
    screen->show();
    QElapsedTimer wait;
    wait.start();
    while (screen->session()->isLoading() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (screen->session()->isLoading()) {
        std::fprintf(stderr, "design %d did not load\n", design);
        return {};
    }
    fill(screen->draft(), lines);
    Pair pair;
    for (bool picture : {false, true}) {
        prefs::setPdfAsPicture(picture);
        const QString form = picture ? QStringLiteral("picture") : QStringLiteral("text");
        const QString label = QStringLiteral("design %1, %2 lines, PDF of %3").arg(design).arg(lines).arg(form);
        (picture ? pair.picture : pair.text) = measureForm(screen.get(), label, pdfPath, reportMemory && !picture);
        if (!keep.isEmpty())
            QFile::copy(pdfPath,
                        QDir(keep).filePath(QStringLiteral("design%1-%2-%3.pdf").arg(design).arg(lines).arg(form)));
    }
    prefs::setPdfAsPicture(false);
    return pair;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app);

    QTemporaryDir dir;
    prefs::useFile(dir.filePath(QStringLiteral("preferences.ini")));
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype keepAt = arguments.indexOf(QStringLiteral("--keep"));
    const QString keep = keepAt >= 0 ? arguments.value(keepAt + 1) : QString();
    const qsizetype designAt = arguments.indexOf(QStringLiteral("--design"));
    const int only = designAt >= 0 ? arguments.value(designAt + 1).toInt() : 0;
    const qsizetype linesAt = arguments.indexOf(QStringLiteral("--lines"));
    const int lines = linesAt >= 0 ? arguments.value(linesAt + 1).toInt() : 10;
    const QString dbPath = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(dbPath, QStringLiteral("doctor"), QStringLiteral("pass word"), bench::clinicSizeFor(200));
    const QString pdfPath = dir.filePath(QStringLiteral("prescription.pdf"));

    bool met = true;
    QStringList summary;
    auto judge = [&](const Pair &pair, int design, int lines, double goal) {
        const qint64 perPage = pair.text.bytes / qMax(1, pair.text.pages);
        met = met && pair.text.ok && pair.text.medianMs <= goal && perPage <= 150 * 1024;
        summary << QStringLiteral("design %1, %2 lines, %3 page(s): text %4 ms (goal <= %5 ms), %6 kB a page; "
                                  "picture %7 ms, %8 kB a page")
                       .arg(design)
                       .arg(lines)
                       .arg(pair.text.pages)
                       .arg(pair.text.medianMs, 0, 'f', 1)
                       .arg(goal)
                       .arg(perPage / 1024)
                       .arg(pair.picture.medianMs, 0, 'f', 1)
                       .arg(pair.picture.bytes / qMax(1, pair.picture.pages) / 1024);
    };
    bool first = true;
    for (int design : ui::DesignRegistry::designs()) {
        if (only != 0 && design != only)
            continue;
        judge(measureDesign(design, dbPath, pdfPath, lines, first, keep), design, lines, lines > 10 ? 200 : 100);
        first = false;
    }
    if (only == 0)
        judge(measureDesign(2, dbPath, pdfPath, 25, false, keep), 2, 25, 200);
    std::printf("\n");
    for (const QString &line : std::as_const(summary))
        std::printf("%s\n", qPrintable(line));
    return met ? 0 : 2;
}
