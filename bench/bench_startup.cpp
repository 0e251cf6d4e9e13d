// Start-up benchmark: from starting the program's process to the first painted frame of the
// welcome screen (goal: median <= 300 ms), with a fresh preferences file, offscreen unless
// QT_QPA_PLATFORM says otherwise.
// The benchmark starts itself again with --child; the child does what main() does and says
// "painted" as soon as the welcome screen has painted. The time runs from starting the child
// to reading that line, so the process's own start (loading libraries, fonts, translations)
// is included and its exit is not.
//   bench_startup [RUNS]
#include "bench_support.h"

#include "app/application_frame.h"
#include "app/my_app.h"
#include "app/welcome_screen.h"
#include "core/preferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace kavoru;

namespace {

// Says "painted" once the welcome screen has painted and the frame reached the screen.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && qobject_cast<ui::WelcomeScreen *>(watched)) {
            m_seen = true;
            // After this paint and the flush of the frame it belongs to.
            QTimer::singleShot(0, [] {
                std::puts("painted");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int child(int argc, char *argv[])
{
    QApplication app(argc, argv);
    prefs::useFile(qEnvironmentVariable("KAVORU_BENCH_PREFERENCES"));
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    ui::MyApp::initialise(app);
    ui::ApplicationFrame *window = ui::MyApp::createMainWindow();
    window->show();
    const int result = app.exec();
    delete window;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 21;
    QTemporaryDir dir;
    QVector<double> samples;
    for (int i = -1; i < runs; ++i) { // the first run warms the disk cache and is not counted
        const QString preferences = dir.filePath(QStringLiteral("preferences%1.ini").arg(i + 1));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVORU_BENCH_PREFERENCES"), preferences);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        bool painted = false;
        while (!painted && process.waitForReadyRead(30000))
            painted = process.readAll().contains("painted");
        const double ms = timer.nsecsElapsed() / 1e6;
        process.waitForFinished(30000);
        if (!painted)
            qFatal("the child did not paint its welcome screen (exit %d)", process.exitCode());
        if (i >= 0)
            samples.append(ms);
    }
    const bench::Timing timing = bench::summarise(samples);
    bench::report(QStringLiteral("start-up to the welcome screen's first paint"), timing);
    std::printf("goal: median <= 300 ms -> %s\n", timing.medianMs <= 300 ? "met" : "MISSED");
    return 0;
}
