// Export of a Design Two prescription: capture of the sheet (794 x 1173 at 3x) and the A4 PDF
// written to disk, with 10 medicine lines on the sheet.
//   goal: median <= 0.4 s, added peak memory <= 200 MB
#include "bench_support.h"
#include "clinic_generator.h"

#include "core/pdf_writer.h"
#include "prescription/prescription_form_screentwo.h"
#include "prescription/prescription_workflow.h"
#include "prescription/sheet_host.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kavoru;

namespace {

// Lets the peak resident size start again from the current one (Linux).
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app);

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(dbPath, QStringLiteral("doctor"), QStringLiteral("pass word"),
                          bench::clinicSizeFor(200));

    ui::PrescriptionFormScreenTwo screen(dbPath);
    screen.resize(1200, 900);
    screen.show();
    QElapsedTimer wait;
    wait.start();
    while (screen.workflow()->isLoading() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (screen.workflow()->isLoading()) {
        std::fprintf(stderr, "the form did not load\n");
        return 1;
    }
    ui::PrescriptionWorkflow *workflow = screen.workflow();
    workflow->setField(QStringLiteral("patient_name"), QStringLiteral("احمد ولي"));
    workflow->setField(QStringLiteral("age"), QStringLiteral("34/M"));
    workflow->setField(QStringLiteral("weight"), QStringLiteral("72"));
    workflow->setField(QStringLiteral("bp"), QStringLiteral("120/80"));
    workflow->setField(QStringLiteral("diagnosis"), QStringLiteral("Acute bronchitis"));
    workflow->setField(QStringLiteral("parhez"), QStringLiteral("غوړ خواړه مه خورئ"));
    for (int i = 0; i < 10; ++i) {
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

    const QString pdfPath = dir.filePath(QStringLiteral("prescription.pdf"));
    auto exportOnce = [&] {
        const QImage image = screen.sheetHost()->capture(3.0);
        pdf::writeImagePage(image, pdfPath);
    };

    // Peak memory of the first export of the screen, above what the program held before it.
    resetPeakMemory();
    const double before = bench::currentMemoryMiB();
    QElapsedTimer first;
    first.start();
    exportOnce();
    const qint64 firstMs = first.elapsed();
    const double added = bench::peakMemoryMiB() - before;

    const bench::Timing captureOnly =
        bench::measure([&] { screen.sheetHost()->capture(3.0); }, 15, 2);
    bench::report(QStringLiteral("capture 794x1173 at 3x"), captureOnly);
    const bench::Timing timing = bench::measure(exportOnce, 15, 2);
    bench::report(QStringLiteral("capture + PDF write (10 lines)"), timing);

    std::printf("first export: %lld ms\n", static_cast<long long>(firstMs));
    std::printf("PDF size: %lld bytes\n", static_cast<long long>(QFile(pdfPath).size()));
    std::printf("capture + PDF median: %.1f ms (goal <= 400 ms)\n", timing.medianMs);
    std::printf("added peak memory: %.1f MiB (goal <= 200 MB)\n", added);
    return timing.medianMs <= 400 && added <= 200 ? 0 : 2;
}
