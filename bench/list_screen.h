#pragma once

#include "widgets/card_list_page.h"

#include <QEventLoop>
#include <QString>

namespace kavoru::bench {

// A list screen of the clinic at `path`, shown at 1200 × 800 and painted once its rows are in.
template <typename Screen>
Screen *openListScreen(const QString &path)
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
