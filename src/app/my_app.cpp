/*
 * Sets the application's identity, theme and start language, and builds the main window around the
 * home screen. A language change travels through the i18n notifier: the handler connected in
 * initialise answers it by swapping Qt's translator and the layout direction. That connection is
 * made before the start language is set, so the first change can reach it as well.
 */
#include "app/my_app.h"

#include "app/application_frame.h"
#include "app/welcome_screen.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/version.h"
#include "data/database_helper.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

namespace kavoru::ui {
namespace {

QTranslator *qtTranslator = nullptr;

// Qt's own texts (standard dialog buttons and the like) in the resolved locale.
void installQtTranslations(const QString &resolvedLocale)
{
    // Both the English return and a failed load leave without a new translator, so the pointer is
    // cleared here and cannot name a deleted one.
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator;
        qtTranslator = nullptr;
    }
    if (resolvedLocale == QLatin1String("en"))
        return;
    auto *translator = new QTranslator;
    const QLocale locale(resolvedLocale);
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
    };
    // The first folder with a matching file wins. The load also tries shorter names, so de_AT can
    // end at a qtbase_de file.
    for (const QString &folder : folders) {
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            qtTranslator = translator;
            return;
        }
    }
    delete translator;
}

void applyLanguage(const QString &code)
{
    installQtTranslations(i18n::resolvedLocale(code));
    QGuiApplication::setLayoutDirection(i18n::isRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
}

} // namespace

QString MyApp::title()
{
    return QStringLiteral("Kavoru System");
}

void MyApp::initialise(QApplication &app)
{
    // Default-constructed QSettings and QStandardPaths derive their locations from these names, so
    // they are set before the preferences are read.
    QCoreApplication::setOrganizationName(QStringLiteral("Kavoru"));
    QCoreApplication::setApplicationName(QStringLiteral("Kavoru System"));
    QCoreApplication::setApplicationVersion(applicationVersion());
    QGuiApplication::setApplicationDisplayName(title());

    const std::optional<QString> stored = prefs::locale();
    DatabaseHelper::ensureFfiInitialized();
    applyTheme(app);

    // Every later change of the language re-lays out the shown screens at once.
    static QMetaObject::Connection languageConnection;
    // A second call of initialise does not connect again, which would apply each change twice.
    if (!languageConnection)
        languageConnection = QObject::connect(i18n::Notifier::instance(), &i18n::Notifier::languageChanged, &app,
                                              [](const QString &code) { applyLanguage(code); });
    // The start language is not written back: a stored code that names no language stays
    // until the user picks one.
    i18n::setLanguage(i18n::chooseStartLanguage(stored), false);
}

void MyApp::setLanguage(const QString &code)
{
    i18n::setLanguage(code, true);
}

ApplicationFrame *MyApp::createMainWindow()
{
    auto *frame = new ApplicationFrame;
    frame->setWindowTitle(title());
    frame->push(createHomeScreen());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // The size only shrinks: a 1400 x 900 frame on a free area of 1366 x 728 becomes 1366 x
        // 728, a smaller one keeps its size.
        frame->resize(frame->size().boundedTo(available.size()));
        frame->move(available.center() - frame->rect().center());
    }
    return frame;
}

QWidget *MyApp::createHomeScreen()
{
    return new WelcomeScreen;
}

} // namespace kavoru::ui
