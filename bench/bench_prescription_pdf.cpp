// Export of a prescription: capture of every sheet (the sheet with its strips at 3x) and the
// A4 PDF written to disk, one page a sheet.
//   goal: every design in the registry, 10 medicine lines: median <= 0.4 s
//   goal: Design Two, 25 medicine lines (three sheets): median <= 0.5 s
//   goal: added peak memory of the first export <= 200 MB
#include "bench_support.h"
#include "clinic_generator.h"

#include "core/pdf_writer.h"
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
};

Result measureDesign(int design, const QString &dbPath, const QString &pdfPath, int lines, bool reportMemory)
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
    Result result;
    auto exportOnce = [&] {
        const QList<QImage> pages = screen->capturePages();
        result.pages = int(pages.size());
        pdf::writeImagePages(pages, pdfPath);
    };
    if (reportMemory) {
        // Peak memory of the first export of the screen, above what the program held before it.
        resetPeakMemory();
        const double before = bench::currentMemoryMiB();
        QElapsedTimer first;
        first.start();
        exportOnce();
        std::printf("first export: %lld ms, added peak memory: %.1f MiB (goal <= 200 MB)\n",
                    static_cast<long long>(first.elapsed()), bench::peakMemoryMiB() - before);
        const bench::Timing captureOnly = bench::measure([&] { screen->capturePages(); }, 15, 2);
        bench::report(QStringLiteral("design %1: capture of %2 sheet(s) at 3x").arg(design).arg(result.pages),
                      captureOnly);
    } else {
        exportOnce(); // the page count, for the report
    }
    const bench::Timing timing = bench::measure(exportOnce, 15, 2);
    bench::report(QStringLiteral("design %1: capture + PDF write (%2 lines, %3 page(s))")
                      .arg(design)
                      .arg(lines)
                      .arg(result.pages),
                  timing);
    std::printf("PDF size: %lld bytes\n", static_cast<long long>(QFile(pdfPath).size()));
    result.ok = true;
    result.medianMs = timing.medianMs;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app);

    QTemporaryDir dir;
    // "--keep FOLDER" leaves the last PDF of each design there, to look at.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype keepAt = arguments.indexOf(QStringLiteral("--keep"));
    const QString keep = keepAt >= 0 ? arguments.value(keepAt + 1) : QString();
    const QString dbPath = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(dbPath, QStringLiteral("doctor"), QStringLiteral("pass word"), bench::clinicSizeFor(200));
    const QString pdfPath = dir.filePath(QStringLiteral("prescription.pdf"));

    bool met = true;
    bool first = true;
    for (int design : ui::DesignRegistry::designs()) {
        const Result r = measureDesign(design, dbPath, pdfPath, 10, first);
        if (!keep.isEmpty())
            QFile::copy(pdfPath, QDir(keep).filePath(QStringLiteral("design%1-10.pdf").arg(design)));
        first = false;
        met = met && r.ok && r.medianMs <= 400;
        std::printf("design %d, 10 lines: median %.1f ms (goal <= 400 ms)\n", design, r.medianMs);
    }
    const Result longList = measureDesign(2, dbPath, pdfPath, 25, false);
    if (!keep.isEmpty())
        QFile::copy(pdfPath, QDir(keep).filePath(QStringLiteral("design2-25.pdf")));
    met = met && longList.ok && longList.medianMs <= 500;
    std::printf("design 2, 25 lines on %d sheets: median %.1f ms (goal <= 500 ms)\n", longList.pages,
                longList.medianMs);
    return met ? 0 : 2;
}
