#include "core/network_database.h"

#include "core/log.h"
#include "core/seams.h"

#include <filesystem>
#include <system_error>

namespace kavoru::network {
namespace {
constexpr const char *kDefaultFileName = "velmora_clinic_management.db";

namespace fs = std::filesystem;

fs::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

// "Not there" is an answer; anything else (no network path, access denied) is a failure.
bool isMissing(const std::error_code &ec)
{
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

void logAccessError(const QString &path, const std::error_code &ec)
{
    diagnostics::logError(QStringLiteral("Network access error: "),
                          QString::fromStdString(ec.message()) + QStringLiteral(": ") + path);
}

// Whether a regular file exists at `path`; a failure of the check itself is logged.
bool fileExists(const QString &path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(fsPath(seams::toLocalPath(path)), ec);
    if (ec && !isMissing(ec))
        logAccessError(path, ec);
    return !ec && fs::is_regular_file(status);
}
} // namespace

QString hostOf(const QString &serverText)
{
    const QString trimmed = serverText.trimmed();
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    return (colon >= 0 ? trimmed.left(colon) : trimmed).trimmed();
}

QString candidateFileName(const QString &localPath)
{
    if (localPath.endsWith(QLatin1String(".db"))) {
        const qsizetype cut = qMax(localPath.lastIndexOf(QLatin1Char('\\')),
                                   localPath.lastIndexOf(QLatin1Char('/')));
        return localPath.mid(cut + 1);
    }
    return QString::fromLatin1(kDefaultFileName);
}

QString shareFolderPath(const QString &host, const QString &folder)
{
    return QStringLiteral("\\\\") + host + QLatin1Char('\\') + folder;
}

QString sharePath(const QString &host, const QString &folder, const QString &fileName)
{
    return shareFolderPath(host, folder) + QLatin1Char('\\') + fileName;
}

std::optional<QString> resolveNetworkDatabase(const std::optional<QString> &pickedFile,
                                              const QString &serverText,
                                              const QString &folderText,
                                              const QString &localPath)
{
    if (pickedFile && !pickedFile->isEmpty() && fileExists(*pickedFile))
        return *pickedFile;

    const QString host = hostOf(serverText);
    const QString folder = folderText.trimmed();
    const QString candidate = sharePath(host, folder, candidateFileName(localPath));
    if (fileExists(candidate))
        return candidate;

    // The first ".db" file in the order the listing returns.
    const QString folderPath = shareFolderPath(host, folder);
    std::error_code ec;
    fs::directory_iterator it(fsPath(seams::toLocalPath(folderPath)), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = QString::fromStdU16String(it->path().filename().u16string());
        std::error_code typeError;
        if (name.endsWith(QLatin1String(".db")) && it->is_regular_file(typeError))
            return folderPath + QLatin1Char('\\') + name;
    }
    if (ec && !isMissing(ec))
        logAccessError(folderPath, ec);
    return std::nullopt;
}

} // namespace kavoru::network
