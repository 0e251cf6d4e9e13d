#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kavoru {

// Small seams for what a test cannot control on a real machine: the clock, the user's
// folders, the network root of shared folders and the network interfaces. Each has a real
// implementation and a setter that tests use to put prepared answers in its place; passing
// an empty function restores the real one.
namespace seams {

// The current local date and time.
QDateTime now();
void setNow(std::function<QDateTime()> fn);

// The user's Documents folder.
QString documentsDir();
void setDocumentsDir(std::function<QString()> fn);

// The program's own data folder of this user (on Windows under %LOCALAPPDATA%), where the
// diagnostic log lives.
QString appDataDir();
void setAppDataDir(std::function<QString()> fn);

// An environment variable (USERPROFILE for the Desktop); nullopt when unset.
std::optional<QString> environment(const char *name);

// Shared folders are reached through UNC paths (\\host\folder\file). On Windows these are
// ordinary paths. Elsewhere they cannot be opened, unless a network root is set: then
// \\host\folder\rest maps to <root>/host/folder/rest, so the same code runs against real
// files in tests.
QString networkRoot();
void setNetworkRoot(const QString &localFolder);

// A path as the local file system understands it: UNC paths go through the network root,
// every other path is returned unchanged.
QString toLocalPath(const QString &path);
bool isUncPath(const QString &path);

// One address of a network interface, in the order the system lists them.
struct InterfaceAddress {
    QString interfaceName;
    QHostAddress address;
};
// Addresses of the interfaces that are up, loopback and link-local addresses left out.
// Throws std::runtime_error when the listing fails.
QList<InterfaceAddress> networkAddresses();
void setNetworkAddresses(std::function<QList<InterfaceAddress>()> fn);

// Hands a file or folder to the desktop's default program for it (a PDF viewer, the file
// manager); false when there is none or it could not be started.
bool openUrl(const QUrl &url);
void setOpenUrl(std::function<bool(const QUrl &)> fn);

} // namespace seams
} // namespace kavoru
