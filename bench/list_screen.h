#pragma once

#include "core/translations.h"
#include "widgets/card_list_page.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QString>

namespace kavoru::bench {

// The application of a screen benchmark: offscreen unless QT_QPA_PLATFORM says otherwise,
// with the house theme and the English texts.
class ScreenBenchApplication : public QApplication
{
public:
    ScreenBenchApplication(int &argc, char **argv)
        : QApplication(offscreenUnlessTold(argc), argv)
    {
        ui::applyTheme(*this);
        i18n::setLanguage(QStringLiteral("en"), false);
    }

private:
    static int &offscreenUnlessTold(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

// A list screen of the clinic at `path`, shown at 1200 × 800 and painted once its rows are in.
template <typename Screen> Screen *openListScreen(const QString &path)
{
    auto *screen = new Screen(path);
    QEventLoop loop;
    QObject::connect(screen, &ui::CardListPage::loadFinished, &loop, &QEventLoop::quit);
    screen->resize(1200, 800);
    screen->show();
    if (screen->isLoading())
        loop.exec();
    screen->repaint();
    return screen;
}

} // namespace kavoru::bench
