#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace kavoru::ui {

class ApplicationFrame;

// The application object: title, theme, languages and the home screen. It has no state of
// its own; everything lives in the preferences store and the screens.
class MyApp
{
public:
    MyApp() = delete;

    static QString title();

    // The start-up sequence before the first screen: platform services, the language
    // (stored code, English for an unknown one, Dari on first launch), the SQLite engine, the
    // theme and fonts. Must run after the QApplication exists.
    static void initialise(QApplication &app);

    // Makes `code` the interface language at run time: the program's texts, Qt's own texts in
    // the resolved locale, and the layout direction of every screen change at once; the code
    // is written to the preferences store.
    static void setLanguage(const QString &code);

    // The window with the home screen, not yet shown.
    static ApplicationFrame *createMainWindow();

    // The first screen of the program and the one shown after logout.
    static QWidget *createHomeScreen();
};

} // namespace kavoru::ui
