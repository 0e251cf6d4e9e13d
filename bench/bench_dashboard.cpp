// Dashboard benchmark: a clinic of 100,000 prescriptions (make_clinic's amounts for N =
// 100,000); from pressing the login dialog's login button to the dashboard's overview showing
// and painting its counts (goal: median <= 500 ms). The login's password check is included.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
//   bench_dashboard [CLINIC_FILE [RUNS]]
// CLINIC_FILE: a file made by `make_clinic CLINIC_FILE doctor "pass word" 100000`, kept
// between runs of the benchmark; without it one is generated in a temporary folder first.
#include "bench_support.h"
#include "clinic_generator.h"

#include "access/login_dialog.h"
#include "app/admin_dashboard_screen.h"
#include "app/application_frame.h"
#include "app/dashboard_overview.h"
#include "app/my_app.h"
#include "app/welcome_screen.h"
#include "core/preferences.h"
#include "core/translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kavoru;

namespace {

const QString kUser = QStringLiteral("doctor");
const QString kPassword = QStringLiteral("pass word");

// One login: the time from the click to the counts painted, in milliseconds.
double loginToCounts(ui::ApplicationFrame *frame, const QString &clinic)
{
    auto *dialog = new ui::LoginDialog(QStringLiteral("Clinic"), clinic, frame->currentScreen());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // As the welcome screen opens it: a login shows the clinic.
    QObject::connect(dialog, &ui::LoginDialog::loggedIn, frame, &ui::ApplicationFrame::openClinic);
    dialog->open();
    dialog->findChild<QLineEdit *>(QStringLiteral("usernameField"))->setText(kUser);
    dialog->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(kPassword);
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    dialog->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
    ui::AdminDashboardScreen *dashboard = nullptr;
    const auto shown = [&] {
        dashboard = qobject_cast<ui::AdminDashboardScreen *>(frame->currentScreen());
        return dashboard && !dashboard->isLoading() && dashboard->overview()
               && !dashboard->overview()->isShowingPlaceholder();
    };
    while (!shown()) {
        if (timer.elapsed() > 60000)
            qFatal("the dashboard did not show its counts");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    frame->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (dashboard->prescriptionsCount() < 100000)
        qFatal("the clinic holds only %lld prescriptions", dashboard->prescriptionsCount());
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    prefs::useFile(dir.filePath(QStringLiteral("preferences.ini")));
    prefs::setLocale(QStringLiteral("en"));
    QString clinic = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 11;
    if (clinic.isEmpty() || !QFileInfo::exists(clinic)) {
        if (clinic.isEmpty())
            clinic = dir.filePath(QStringLiteral("clinic.db"));
        QElapsedTimer generation;
        generation.start();
        bench::generateClinic(clinic, kUser, kPassword, bench::clinicSizeFor(100000));
        std::printf("generated %s in %.1f s\n", qPrintable(clinic), generation.elapsed() / 1000.0);
    }

    ui::MyApp::initialise(app);
    ui::ApplicationFrame *frame = ui::MyApp::createMainWindow();
    frame->resize(1366, 860);
    frame->show();
    QCoreApplication::processEvents();

    QVector<double> samples;
    for (int i = -1; i < runs; ++i) { // the first login warms the file cache and is not counted
        const double ms = loginToCounts(frame, clinic);
        if (i >= 0)
            samples.append(ms);
        frame->replaceAll(new ui::WelcomeScreen); // log out
        QCoreApplication::processEvents();
    }
    const bench::Timing timing = bench::summarise(samples);
    bench::report(QStringLiteral("login to dashboard counts (100,000 prescriptions)"), timing);
    std::printf("goal: median <= 500 ms -> %s\n", timing.medianMs <= 500 ? "met" : "MISSED");
    delete frame;
    return 0;
}
