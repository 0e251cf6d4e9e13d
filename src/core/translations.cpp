/*
 * Keeps the active language and its table of texts behind one lock, and looks texts up by key.
 * setLanguage() reads the new table before it takes the lock, swaps code and texts together and
 * signals after letting go, so functions registered with bind() can call tr() at once. When tr()
 * runs before a language was set, it fills the table with the fallback texts itself.
 */
#include "core/translations.h"

#include "core/log.h"
#include "core/preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <shared_mutex>

namespace kavoru::i18n {
namespace {

// `code` and `texts` change together under the exclusive lock; lookups share it. `loaded` tells a
// table that was tried and came out empty from one not tried yet, so a file that fails to load is
// not read again at each tr().
struct Active {
    std::shared_mutex lock;
    QString code = QString::fromLatin1(kFallbackLanguage);
    QHash<QString, QString> texts;
    bool loaded = false;
};

Active &active()
{
    static Active a;
    return a;
}

QString languagePart(const QString &code)
{
    // "fa_AF" gives "fa" and "PS-af" gives "ps"; a code without a separator is kept whole.
    QString lang = code.trimmed();
    const qsizetype cut = lang.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    if (cut >= 0)
        lang.truncate(cut);
    return lang.toLower();
}

} // namespace

const QList<Language> &supportedLanguages()
{
    static const QList<Language> languages = {
        {QStringLiteral("en"), QStringLiteral("English"), false},
        {QStringLiteral("ps"), QString::fromUtf8("پښتو"), true},
        {QStringLiteral("fa"), QString::fromUtf8("دری"), true},
    };
    return languages;
}

bool isSupported(const QString &code)
{
    // The match is exact, so "FA" or "fa_AF" is not found: reduce such a code with languagePart()
    // first, as chooseStartLanguage() does.
    for (const Language &l : supportedLanguages())
        if (l.code == code)
            return true;
    return false;
}

QString chooseStartLanguage(const std::optional<QString> &stored)
{
    if (!stored)
        return QString::fromLatin1(kStartLanguage);
    const QString lang = languagePart(*stored);
    return isSupported(lang) ? lang : QString::fromLatin1(kFallbackLanguage);
}

QString resolvedLocale(const QString &code)
{
    if (code == QLatin1String("ps") || code == QLatin1String("fa"))
        return QStringLiteral("fa");
    return code;
}

bool isRightToLeft(const QString &code)
{
    for (const Language &l : supportedLanguages())
        if (l.code == code)
            return l.rightToLeft;
    return false;
}

// Whether the first letter that has a direction of its own is a left-to-right one.
static bool beginsLeftToRight(const QString &text)
{
    // Digits, spaces and punctuation are passed over: "1. Kavoru" counts as left to right because
    // of its K, and a text without letters gives false.
    for (const QChar c : text) {
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirL)
            return true;
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return false;
    }
    return false;
}

QHash<QString, QString> loadTexts(const QString &code)
{
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(":/translations/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly)) {
        diagnostics::logError(QStringLiteral("Error loading translations: "),
                              file.fileName() + QStringLiteral(": ") + file.errorString());
        return texts;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        diagnostics::logError(QStringLiteral("Error loading translations: "),
                              file.fileName() + QStringLiteral(": ") + error.errorString());
        return texts;
    }
    const QJsonObject object = doc.object();
    texts.reserve(object.size());
    // A right-to-left text that begins with a Latin word ("Kavoru System ...") would be laid
    // out left to right as a whole; a leading right-to-left mark gives it the direction of
    // its language.
    const bool rightToLeft = isRightToLeft(code);
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value that is not a string gets no entry, so tr() shows its key.
        if (!it.value().isString())
            continue;
        QString text = it.value().toString();
        if (rightToLeft && beginsLeftToRight(text))
            text.prepend(QChar(0x200F));
        texts.insert(it.key(), text);
    }
    return texts;
}

QString currentLanguage()
{
    std::shared_lock lock(active().lock);
    return active().code;
}

QString tr(const QString &key)
{
    {
        // The block ends this shared lock before the exclusive one is taken below; a shared_mutex
        // cannot be upgraded, and holding both on one thread would deadlock.
        std::shared_lock lock(active().lock);
        if (active().loaded) {
            const auto it = active().texts.constFind(key);
            return it != active().texts.constEnd() && !it->isEmpty() ? *it : key;
        }
    }
    // Nothing chosen yet (a test or a tool): quietly use the fallback language.
    QHash<QString, QString> texts = loadTexts(QString::fromLatin1(kFallbackLanguage));
    std::unique_lock lock(active().lock);
    // Another thread may have filled the table while the file was being read; its texts then stay
    // and these are dropped.
    if (!active().loaded) {
        active().texts = std::move(texts);
        active().loaded = true;
    }
    const auto it = active().texts.constFind(key);
    return it != active().texts.constEnd() && !it->isEmpty() ? *it : key;
}

void setLanguage(const QString &code, bool persist)
{
    const QString lang = isSupported(code) ? code : QString::fromLatin1(kFallbackLanguage);
    QHash<QString, QString> texts = loadTexts(lang);
    {
        std::unique_lock lock(active().lock);
        active().code = lang;
        active().texts = std::move(texts);
        active().loaded = true;
    }
    // Set before the signal, so receivers that build a default QLocale already get the new one.
    QLocale::setDefault(QLocale(resolvedLocale(lang)));
    if (persist)
        prefs::setLocale(lang);
    emit Notifier::instance()->languageChanged(lang);
}

Notifier *Notifier::instance()
{
    static Notifier *notifier = new Notifier;
    return notifier;
}

void bind(QObject *context, std::function<void()> apply)
{
    // This call has to come first: the connection below moves `apply` away.
    apply();
    QObject::connect(Notifier::instance(), &Notifier::languageChanged, context,
                     [apply = std::move(apply)] { apply(); });
}

} // namespace kavoru::i18n
