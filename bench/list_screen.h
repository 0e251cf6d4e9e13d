#pragma once

#include "core/translations.h"
#include "widgets/card_list_page.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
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

// Processes events (once at least: what is posted, a repaint or a read, is handled as the
// event loop would) until `done` holds; false after a minute without it.
template <typename Done> bool waitFor(Done &&done)
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!done());
    return true;
}

// True when every row a list's view shows is read (none is a placeholder).
inline bool visibleRowsRead(ui::CardListView *view)
{
    const QModelIndex first = view->indexAt(QPoint(10, 5));
    const QModelIndex last = view->indexAt(QPoint(10, view->viewport()->height() - 5));
    if (!first.isValid())
        return view->model()->rowCount() == 0;
    const int end = last.isValid() ? last.row() : view->model()->rowCount() - 1;
    for (int row = first.row(); row <= end; ++row)
        if (!view->model()->index(row, 0).data(ui::CardListModel::LoadedRole).toBool())
            return false;
    return true;
}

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
