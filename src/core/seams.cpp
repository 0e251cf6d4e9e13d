#include "core/seams.h"

#include <QDesktopServices>
#include <QDir>
#include <QNetworkInterface>
#include <QStandardPaths>

#include <mutex>

namespace kavoru::seams {
namespace {

struct Seams {
    std::mutex mutex;
    std::function<QDateTime()> now;
    std::function<QString()> documents;
    std::function<QString()> appData;
    std::function<QList<InterfaceAddress>()> addresses;
    std::function<bool(const QUrl &)> openUrl;
    QString networkRoot;
};

Seams &seams()
{
    static Seams s;
    return s;
}

template <typename Fn> Fn get(Fn Seams::*member)
{
    std::lock_guard lock(seams().mutex);
    return seams().*member;
}

template <typename Fn> void put(Fn Seams::*member, Fn fn)
{
    std::lock_guard lock(seams().mutex);
    seams().*member = std::move(fn);
}

} // namespace

QDateTime now()
{
    const auto fn = get(&Seams::now);
    return fn ? fn() : QDateTime::currentDateTime();
}

void setNow(std::function<QDateTime()> fn)
{
    put(&Seams::now, std::move(fn));
}

QString documentsDir()
{
    const auto fn = get(&Seams::documents);
    if (fn)
        return fn();
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir.isEmpty() ? QDir::homePath() : dir;
}

void setDocumentsDir(std::function<QString()> fn)
{
    put(&Seams::documents, std::move(fn));
}

QString appDataDir()
{
    const auto fn = get(&Seams::appData);
    return fn ? fn() : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void setAppDataDir(std::function<QString()> fn)
{
    put(&Seams::appData, std::move(fn));
}

std::optional<QString> environment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString networkRoot()
{
    return get(&Seams::networkRoot);
}

void setNetworkRoot(const QString &localFolder)
{
    put(&Seams::networkRoot, localFolder);
}

bool isUncPath(const QString &path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

QString toLocalPath(const QString &path)
{
    if (!isUncPath(path))
        return path;
    const QString root = networkRoot();
    if (root.isEmpty())
        return path;
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(root).filePath(rest);
}

QList<InterfaceAddress> networkAddresses()
{
    const auto fn = get(&Seams::addresses);
    if (fn)
        return fn();
    QList<InterfaceAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.isValid() || !(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            result.append({iface.humanReadableName(), ip});
        }
    }
    return result;
}

void setNetworkAddresses(std::function<QList<InterfaceAddress>()> fn)
{
    put(&Seams::addresses, std::move(fn));
}

bool openUrl(const QUrl &url)
{
    const auto fn = get(&Seams::openUrl);
    return fn ? fn(url) : QDesktopServices::openUrl(url);
}

void setOpenUrl(std::function<bool(const QUrl &)> fn)
{
    put(&Seams::openUrl, std::move(fn));
}

} // namespace kavoru::seams
