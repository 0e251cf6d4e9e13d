#include "app/application_frame.h"
#include "app/my_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kavoru::ui::MyApp::initialise(app);
    kavoru::ui::ApplicationFrame *window = kavoru::ui::MyApp::createMainWindow();
    window->show();
    const int result = app.exec();
    delete window;
    return result;
}
