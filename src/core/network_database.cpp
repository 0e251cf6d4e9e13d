#include "core/network_database.h"

#include "core/log.h"
#include "core/seams.h"

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

// "Not there" is an answer; anything else (no network path, access denied) is a failure,
// and `ec` says which. The C runtime beneath std::filesystem on Windows folds Windows' own
// errors of a path (no network path, a name the system refuses) into "no such file", and
// the system category maps them back to it too: Windows is asked again for its own answer.
bool isMissing(const fs::path &path, std::error_code &ec)
{
    if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return false;
#ifdef Q_OS_WIN
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY)
        return true;
    ec = std::error_code(static_cast<int>(code), std::system_category());
    return false;
#else
    Q_UNUSED(path);
    return true;
#endif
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
    const fs::path local = fsPath(seams::toLocalPath(path));
    const fs::file_status status = fs::status(local, ec);
    if (ec && !isMissing(local, ec))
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
        const qsizetype cut = qMax(localPath.lastIndexOf(QLatin1Char('\\')), localPath.lastIndexOf(QLatin1Char('/')));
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

std::optional<QString> resolveNetworkDatabase(const std::optional<QString> &pickedFile, const QString &serverText,
                                              const QString &folderText, const QString &localPath)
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
    const fs::path local = fsPath(seams::toLocalPath(folderPath));
    fs::directory_iterator it(local, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = QString::fromStdU16String(it->path().filename().u16string());
        std::error_code typeError;
        if (name.endsWith(QLatin1String(".db")) && it->is_regular_file(typeError))
            return folderPath + QLatin1Char('\\') + name;
    }
    if (ec && !isMissing(local, ec))
        logAccessError(folderPath, ec);
    return std::nullopt;
}

} // namespace kavoru::network
