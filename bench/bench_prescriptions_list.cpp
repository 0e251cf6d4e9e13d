// Prescriptions list benchmark: a clinic with 100,000 prescriptions.
//   load to shown (goal <= 500 ms), one keystroke in either search box (goal <= 16 ms),
//   peak resident memory.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "bench_support.h"
#include "list_screen.h"
#include "clinic_generator.h"

#include "core/translations.h"
#include "records/prescriptions_list_screen.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

using namespace kavoru;

namespace {

constexpr int kRows = 100000;

} // namespace

int main(int argc, char *argv[])
{
    bench::ScreenBenchApplication app(argc, argv);
    QTemporaryDir dir;

    const QString path = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(path, QStringLiteral("doctor"), QStringLiteral("pw"), {20, 200, 20, kRows});
    const double baseline = bench::currentMemoryMiB();

    QVector<double> samples;
    for (int i = 0; i <= 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        ui::PrescriptionsListScreen *screen = bench::openListScreen<ui::PrescriptionsListScreen>(path);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (screen->shownIds().size() != kRows)
            qFatal("the screen shows %d rows", int(screen->shownIds().size()));
        delete screen;
        if (i > 0) // the first run warms the file cache
            samples << ms;
    }
    const bench::Timing load = bench::summarise(samples);
    bench::report(QStringLiteral("prescriptions list, 100,000 rows: load to shown"), load);

    ui::PrescriptionsListScreen *screen = bench::openListScreen<ui::PrescriptionsListScreen>(path);
    std::printf("100,000 prescriptions held: %.1f MiB more resident memory\n", bench::currentMemoryMiB() - baseline);
    auto *patient = screen->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"));
    auto *diagnosis = screen->findChild<QLineEdit *>(QStringLiteral("diagnosisSearchBox"));
    // Typing into each box and deleting it again, repainting after each keystroke.
    const QList<std::pair<QLineEdit *, QString>> words{
        {patient, QStringLiteral("ahmad")}, {patient, QStringLiteral("زرمینه")}, {diagnosis, QStringLiteral("fever")}};
    samples.clear();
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
                screen->repaint();
                samples << timer.nsecsElapsed() / 1e6;
            }
        }
    }
    const bench::Timing keystroke = bench::summarise(samples);
    bench::report(QStringLiteral("one search keystroke (filter + repaint)"), keystroke);
    delete screen;

    std::printf("load median %.1f ms (goal <= 500), keystroke median %.2f ms, worst %.2f ms "
                "(goal <= 16), peak memory %.1f MiB\n",
                load.medianMs, keystroke.medianMs, keystroke.maxMs, bench::peakMemoryMiB());
    return 0;
}
