#include "core/preferences.h"

#include <QMutex>
#include <QSettings>

#include <memory>

namespace kavoru::prefs {
namespace {

struct Store {
    QMutex mutex;
    std::unique_ptr<QSettings> settings;
    QString filePath;
};

Store &store()
{
    static Store s;
    return s;
}

// Must be called with the mutex held.
QSettings &settings()
{
    Store &s = store();
    if (!s.settings) {
        if (!s.filePath.isEmpty()) {
            s.settings = std::make_unique<QSettings>(s.filePath, QSettings::IniFormat);
        } else {
#ifdef Q_OS_WIN
            s.settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                     QStringLiteral("Kavoru"),
                                                     QStringLiteral("Kavoru System"));
#else
            s.settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                     QStringLiteral("Kavoru"),
                                                     QStringLiteral("Kavoru System"));
#endif
        }
    }
    return *s.settings;
}

QVariant read(const QString &key)
{
    QMutexLocker lock(&store().mutex);
    return settings().value(key);
}

void write(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&store().mutex);
    QSettings &s = settings();
    s.setValue(key, value);
    s.sync();
}

void erase(const QString &key)
{
    QMutexLocker lock(&store().mutex);
    QSettings &s = settings();
    s.remove(key);
    s.sync();
}

std::optional<QString> readText(const char *key)
{
    const QVariant v = read(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

bool readBool(const char *key, bool absent)
{
    const QVariant v = read(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return absent;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return absent;
}

QStringList readList(const char *key)
{
    const QVariant v = read(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return {};
    // A list of one entry comes back from an INI file as a plain text.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList{} : QStringList{v.toString()};
    return v.toStringList();
}

} // namespace

std::optional<QString> locale() { return readText(kLocale); }
void setLocale(const QString &code) { write(QString::fromLatin1(kLocale), code); }

QStringList recentDatabases() { return readList(kRecentDatabases); }
void setRecentDatabases(const QStringList &entries)
{
    write(QString::fromLatin1(kRecentDatabases), entries);
}

std::optional<QString> lastServerIp() { return readText(kLastServerIp); }
void setLastServerIp(const QString &value) { write(QString::fromLatin1(kLastServerIp), value); }
std::optional<QString> lastShareFolder() { return readText(kLastShareFolder); }
void setLastShareFolder(const QString &value)
{
    write(QString::fromLatin1(kLastShareFolder), value);
}
std::optional<QString> lastNetworkFilePath() { return readText(kLastNetworkFilePath); }
void setLastNetworkFilePath(const QString &value)
{
    write(QString::fromLatin1(kLastNetworkFilePath), value);
}
void removeLastNetworkFilePath() { erase(QString::fromLatin1(kLastNetworkFilePath)); }

int selectedDesign()
{
    const QVariant v = read(QString::fromLatin1(kSelectedDesign));
    bool ok = false;
    const int design = v.toInt(&ok);
    return ok ? design : 2;
}
void setSelectedDesign(int design) { write(QString::fromLatin1(kSelectedDesign), design); }

bool isShamsi() { return readBool(kIsShamsi, true); }
void setIsShamsi(bool shamsi) { write(QString::fromLatin1(kIsShamsi), shamsi); }

std::optional<QString> savedBackgroundImage() { return readText(kSavedBackgroundImage); }
void setSavedBackgroundImage(const QString &path)
{
    write(QString::fromLatin1(kSavedBackgroundImage), path);
}
void removeSavedBackgroundImage() { erase(QString::fromLatin1(kSavedBackgroundImage)); }

std::optional<QString> clinicLogo() { return readText(kClinicLogo); }
void setClinicLogo(const QString &path) { write(QString::fromLatin1(kClinicLogo), path); }
void removeClinicLogo() { erase(QString::fromLatin1(kClinicLogo)); }

bool networkSharingEnabled() { return readBool(kNetworkSharingEnabled, false); }
void setNetworkSharingEnabled(bool enabled)
{
    write(QString::fromLatin1(kNetworkSharingEnabled), enabled);
}

QVariant value(const QString &key) { return read(key); }
void setValue(const QString &key, const QVariant &value) { write(key, value); }
void remove(const QString &key) { erase(key); }
bool contains(const QString &key)
{
    QMutexLocker lock(&store().mutex);
    return settings().contains(key);
}

void useFile(const QString &iniPath)
{
    QMutexLocker lock(&store().mutex);
    store().settings.reset();
    store().filePath = iniPath;
}

void clearAll()
{
    QMutexLocker lock(&store().mutex);
    QSettings &s = settings();
    s.clear();
    s.sync();
}

} // namespace kavoru::prefs
