#include "app/application_frame.h"
#include "app/my_app.h"
#include "core/async.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kavoru::ui::MyApp::initialise(app);
    kavoru::ui::ApplicationFrame *window = kavoru::ui::MyApp::createMainWindow();
    window->show();
    const int result = app.exec();
    delete window;
    // Background work still writing (a backup, a log line) ends before the process does.
    kavoru::ioPool()->waitForDone(kavoru::ui::ApplicationFrame::kCloseWaitMs);
    return result;
}
