// Writes sample prescriptions of every design in the registry, to look at: for each design a
// PDF with one medicine and one with twenty, with long names and long Pashto values, typed on
// a screen in the given interface language (right to left for ps and fa).
//   sample_sheets OUTDIR [en|ps|fa]
// Turn them into pictures with `pdftoppm -png -r 60 OUTDIR/design2-20.pdf /tmp/d2`.
#include "clinic_generator.h"

#include "core/pdf_writer.h"
#include "core/translations.h"
#include "prescription/design_registry.h"
#include "prescription/prescription_design_screen.h"
#include "prescription/prescription_workflow.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace kavoru;

namespace {

void fill(ui::PrescriptionWorkflow *workflow, int lines)
{
    workflow->setField(QStringLiteral("patient_name"), QStringLiteral("عبدالرحمن محمدزی ولد حاجی عبدالغفور"));
    workflow->setField(QStringLiteral("age"), QStringLiteral("34/M"));
    workflow->setField(QStringLiteral("weight"), QStringLiteral("72"));
    workflow->setField(QStringLiteral("bp"), QStringLiteral("120/80"));
    workflow->setField(QStringLiteral("br"), QStringLiteral("88"));
    workflow->setField(QStringLiteral("temperature"), QStringLiteral("38.5"));
    workflow->setField(QStringLiteral("diagnosis"), QStringLiteral("Acute bronchitis with wheeze"));
    workflow->setField(QStringLiteral("complaint"), QStringLiteral("درې ورځې ټوخی، تبه او د سینې درد"));
    workflow->setField(QStringLiteral("parhez"),
                       QStringLiteral("غوړ او تریخ خواړه مه خورئ، ډېرې اوبه وڅښئ او درې ورځې استراحت وکړئ"));
    for (int i = 0; i < lines; ++i) {
        MedicineLine line;
        line.name = i == 0 ? QStringLiteral("Amoxicillin + Clavulanic Acid Film-Coated Tablets")
                           : QStringLiteral("Medicine number %1").arg(i + 1);
        line.name2 = i == 0 ? QStringLiteral("Augmentin Duo Forte") : QStringLiteral("Brand %1").arg(i + 1);
        line.category = i % 2 ? QStringLiteral("Antibiotics") : QStringLiteral("د درد ضد درمل");
        line.mg = QStringLiteral("625mg");
        line.qty = QString::number(i + 2);
        line.dose = QStringLiteral("1-0-%1-1").arg(i % 3);
        line.timing = QStringLiteral("د ډوډۍ وروسته");
        line.instruction = i == 0 ? QStringLiteral("له ګرمو اوبو سره یې وخورئ او تر اوو ورځو پورې یې مه پرېږدئ")
                                  : QStringLiteral("له اوبو سره وخورئ");
        workflow->addLine(line);
    }
    // As the save pauses before its capture: the sheets settle (a long value moves onto a row
    // of its own, the lines are shared out again) before they are captured.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: sample_sheets OUTDIR [en|ps|fa]\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    QDir().mkpath(out.path());
    const QString language = arguments.value(2, QStringLiteral("en"));
    i18n::setLanguage(language, false);
    QGuiApplication::setLayoutDirection(i18n::isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(dbPath, QStringLiteral("doctor"), QStringLiteral("pass word"),
                          bench::clinicSizeFor(50));
    for (int design : ui::DesignRegistry::designs()) {
        for (int lines : {1, 20}) {
            std::unique_ptr<ui::PrescriptionDesignScreen> screen(
                ui::DesignRegistry::create(design, dbPath, std::nullopt));
            screen->resize(1200, 900);
            screen->show();
            QElapsedTimer wait;
            wait.start();
            while (screen->workflow()->isLoading() && wait.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            fill(screen->workflow(), lines);
            const QString path = out.filePath(QStringLiteral("design%1-%2.pdf").arg(design).arg(lines));
            // As the save does: the screen captures its pages (Design Five lays its cards out
            // for printing).
            const QList<QImage> pages = screen->capturePages();
            pdf::writeImagePages(pages, path);
            std::printf("%s: %d page(s)\n", qPrintable(path), int(pages.size()));
        }
    }
    return 0;
}
