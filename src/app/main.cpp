#include "app/application_frame.h"
#include "app/my_app.h"
#include "core/async.h"
#include "core/picture.h"
#include "core/version.h"

#include <QApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Prints a reply to the command line. A Windows program without a console of its own writes
// into the console it was started from, if any.
void printReply(const QString &text)
{
#ifdef Q_OS_WIN
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE *ignored = nullptr;
        freopen_s(&ignored, "CONOUT$", "w", stdout);
    }
#endif
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window: "--version" needs no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> reply = kavoru::commandLineReply(arguments)) {
        printReply(*reply);
        return 0;
    }

    QApplication app(argc, argv);
    // No picture the program reads (a chosen logo or background included) may take more.
    kavoru::picture::applyAllocationLimit();
    kavoru::ui::MyApp::initialise(app);
    kavoru::ui::ApplicationFrame *window = kavoru::ui::MyApp::createMainWindow();
    window->show();
    const int result = app.exec();
    delete window;
    // Background work still writing (a backup, a log line) ends before the process does.
    kavoru::ioPool()->waitForDone(kavoru::ui::ApplicationFrame::kCloseWaitMs);
    return result;
}
