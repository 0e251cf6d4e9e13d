#include "core/preferences.h"

#include "core/async.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <memory>
#include <mutex>

namespace kavoru::prefs {
namespace {

// How long writes are gathered before they go to the disk in one sync.
constexpr int kFlushDelayMs = 300;

// A QSettings that writes to the disk only when the store syncs it. QSettings' own sync,
// which the event loop runs after a change, would write on the UI thread and outside the
// store's lock.
class Settings : public QSettings
{
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

// Writes change the settings in memory at once, so that every reader in this process sees
// them; the disk follows in one sync per batch, on the I/O pool (flush()). The store is never
// destroyed: a flush may still run on the pool while the program ends.
struct Store {
    std::mutex mutex;
    std::unique_ptr<QSettings> settings;
    QString filePath;
    bool dirty = false;        // changed since the last sync
    bool flushPending = false; // a flush is on its way (timer or pool)
    bool exitHooked = false;
};

Store &store()
{
    static Store *s = new Store;
    return *s;
}

// Must be called with the mutex held.
QSettings &settings()
{
    Store &s = store();
    if (!s.settings) {
        if (!s.filePath.isEmpty()) {
            s.settings = std::make_unique<Settings>(s.filePath, QSettings::IniFormat);
        } else {
#ifdef Q_OS_WIN
            s.settings = std::make_unique<Settings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QStringLiteral("Kavoru"), QStringLiteral("Kavoru System"));
#else
            s.settings = std::make_unique<Settings>(QSettings::IniFormat, QSettings::UserScope,
                                                    QStringLiteral("Kavoru"), QStringLiteral("Kavoru System"));
#endif
        }
    }
    return *s.settings;
}

// Must be called with the mutex held.
void syncNow()
{
    Store &s = store();
    s.flushPending = false;
    if (!s.settings || !s.dirty)
        return;
    s.dirty = false;
    s.settings->sync();
    if (s.settings->status() == QSettings::AccessError)
        diagnostics::logError(QStringLiteral("Error writing preferences: "), s.settings->fileName());
}

// Runs on the application's thread: after the delay, one flush goes to the I/O pool.
void startFlushTimer()
{
    QTimer::singleShot(kFlushDelayMs, QCoreApplication::instance(), [] { ioPool()->start([] { flush(); }); });
}

// Must be called with the mutex held, after a change.
void scheduleFlush()
{
    Store &s = store();
    s.dirty = true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // No event loop to batch with (a command-line tool): write at once.
        syncNow();
        return;
    }
    if (!s.exitHooked) {
        s.exitHooked = true;
        // Nothing written is lost at the end: once when the event loop ends, and once more
        // when the application object goes (for programs that never ran the loop).
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { flush(); });
        qAddPostRoutine([] { flush(); });
    }
    if (s.flushPending)
        return;
    s.flushPending = true;
    if (QThread::currentThread() == app->thread())
        startFlushTimer();
    else
        queueOnThreadOf(app, &startFlushTimer);
}

QVariant read(const QString &key)
{
    std::lock_guard lock(store().mutex);
    return settings().value(key);
}

void write(const QString &key, const QVariant &value)
{
    std::lock_guard lock(store().mutex);
    settings().setValue(key, value);
    scheduleFlush();
}

void erase(const QString &key)
{
    std::lock_guard lock(store().mutex);
    settings().remove(key);
    scheduleFlush();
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

std::optional<QString> locale()
{
    return readText(kLocale);
}
void setLocale(const QString &code)
{
    write(QString::fromLatin1(kLocale), code);
}

QStringList recentDatabases()
{
    return readList(kRecentDatabases);
}
void setRecentDatabases(const QStringList &entries)
{
    write(QString::fromLatin1(kRecentDatabases), entries);
}

std::optional<QString> lastServerIp()
{
    return readText(kLastServerIp);
}
void setLastServerIp(const QString &value)
{
    write(QString::fromLatin1(kLastServerIp), value);
}
std::optional<QString> lastShareFolder()
{
    return readText(kLastShareFolder);
}
void setLastShareFolder(const QString &value)
{
    write(QString::fromLatin1(kLastShareFolder), value);
}
std::optional<QString> lastNetworkFilePath()
{
    return readText(kLastNetworkFilePath);
}
void setLastNetworkFilePath(const QString &value)
{
    write(QString::fromLatin1(kLastNetworkFilePath), value);
}
void removeLastNetworkFilePath()
{
    erase(QString::fromLatin1(kLastNetworkFilePath));
}

int selectedDesign()
{
    const QVariant v = read(QString::fromLatin1(kSelectedDesign));
    bool ok = false;
    const int design = v.toInt(&ok);
    return ok ? design : 2;
}
void setSelectedDesign(int design)
{
    write(QString::fromLatin1(kSelectedDesign), design);
}

bool isShamsi()
{
    return readBool(kIsShamsi, true);
}
void setIsShamsi(bool shamsi)
{
    write(QString::fromLatin1(kIsShamsi), shamsi);
}

std::optional<QString> savedBackgroundImage()
{
    return readText(kSavedBackgroundImage);
}
void setSavedBackgroundImage(const QString &path)
{
    write(QString::fromLatin1(kSavedBackgroundImage), path);
}
void removeSavedBackgroundImage()
{
    erase(QString::fromLatin1(kSavedBackgroundImage));
}

std::optional<QString> clinicLogo()
{
    return readText(kClinicLogo);
}
void setClinicLogo(const QString &path)
{
    write(QString::fromLatin1(kClinicLogo), path);
}
void removeClinicLogo()
{
    erase(QString::fromLatin1(kClinicLogo));
}

bool networkSharingEnabled()
{
    return readBool(kNetworkSharingEnabled, false);
}
void setNetworkSharingEnabled(bool enabled)
{
    write(QString::fromLatin1(kNetworkSharingEnabled), enabled);
}

bool pdfAsPicture()
{
    return readBool(kPdfAsPicture, false);
}
void setPdfAsPicture(bool asPicture)
{
    write(QString::fromLatin1(kPdfAsPicture), asPicture);
}

QVariant value(const QString &key)
{
    return read(key);
}
void setValue(const QString &key, const QVariant &value)
{
    write(key, value);
}
void remove(const QString &key)
{
    erase(key);
}
bool contains(const QString &key)
{
    std::lock_guard lock(store().mutex);
    return settings().contains(key);
}

void useFile(const QString &iniPath)
{
    std::lock_guard lock(store().mutex);
    // What the old store still holds goes to its file first.
    syncNow();
    store().settings.reset();
    store().filePath = iniPath;
}

void clearAll()
{
    std::lock_guard lock(store().mutex);
    settings().clear();
    scheduleFlush();
}

void flush()
{
    std::lock_guard lock(store().mutex);
    syncNow();
}

} // namespace kavoru::prefs
