#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Marks a translation key kept in a table (looked up later with tr()), so the coverage test
// finds it: KV_TR_KEY("nav_medicines") is just "nav_medicines".
#define KV_TR_KEY(key) key

namespace kavoru::i18n {

struct Language {
    QString code;        // "en", "ps", "fa"
    QString displayName; // as the language box shows it
    bool rightToLeft;
};

// The languages of the interface, in the order the language box lists them.
const QList<Language> &supportedLanguages();
bool isSupported(const QString &code);

inline constexpr const char *kFallbackLanguage = "en";
inline constexpr const char *kStartLanguage = "fa";

// The language at start: the stored code's language when it is supported, English when it
// names no supported language, Dari when nothing is stored.
QString chooseStartLanguage(const std::optional<QString> &stored);

// The locale of Qt's own texts and of the default layout direction: Pashto and Dari both
// use "fa", every other language itself.
QString resolvedLocale(const QString &code);
bool isRightToLeft(const QString &code);

// The texts of one language file (":/translations/<code>.json"); empty when it is missing
// or unreadable.
QHash<QString, QString> loadTexts(const QString &code);

// The active language and its lookup. tr() gives the key itself when the active language
// has no text for it. Safe from any thread.
QString currentLanguage();
QString tr(const QString &key);
inline QString tr(const char *key)
{
    return tr(QString::fromLatin1(key));
}

// Makes `code` the active language: loads its texts, sets the default QLocale to the
// resolved locale, and emits Notifier::languageChanged. With `persist` the code is written
// to the preferences store.
void setLanguage(const QString &code, bool persist = true);

class Notifier : public QObject
{
    Q_OBJECT
public:
    static Notifier *instance();
signals:
    void languageChanged(const QString &code);
};

// A value set into a translated sentence as a unit of its own direction (first-strong
// isolate), so a Pashto name inside an English sentence, or Latin digits inside a Dari one,
// keep their order and the punctuation around them stays in place.
inline QString isolate(const QString &value)
{
    return QChar(0x2068) + value + QChar(0x2069);
}
// The same with a fixed direction: paths, addresses and Latin dates read left to right,
// Pashto and Dari phrases right to left, whatever the paragraph around them.
inline QString isolateLeftToRight(const QString &value)
{
    return QChar(0x2066) + value + QChar(0x2069);
}
inline QString isolateRightToLeft(const QString &value)
{
    return QChar(0x2067) + value + QChar(0x2069);
}

// Calls `apply` now and again after every language change, as long as `context` lives.
// Screens put their translated texts in such functions so a change shows at once.
void bind(QObject *context, std::function<void()> apply);

} // namespace kavoru::i18n
