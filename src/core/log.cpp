/*
 * Writes an error to a list in memory, to stderr and to the log file. The list and a chosen file
 * path live in one LogState, whose mutex is held during each access, so that lines from several
 * threads do not mix.
 */
#include "core/log.h"

#include "core/seams.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <mutex>

namespace kavoru::diagnostics {
namespace {

constexpr int kRecentLimit = 500;

struct LogState {
    std::mutex mutex;
    QString filePath;
    QStringList recent;
};

LogState &state()
{
    static LogState s;
    return s;
}

QString defaultLogPath()
{
    // logError() and logFilePath() get here with the mutex held; it is not recursive, so nothing
    // called from here may log.
    const QString dir = seams::appDataDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("kavoru.log"));
}

} // namespace

void logError(const QString &prefix, const QString &error)
{
    const QString line = prefix + error;
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    s.recent.append(line);
    if (s.recent.size() > kRecentLimit)
        s.recent.removeFirst();

    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);

    // An empty path from setLogFilePath() brings the default back; without a data folder either,
    // the line stays in memory and on stderr.
    const QString path = s.filePath.isEmpty() ? defaultLogPath() : s.filePath;
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        // An error text "a\nb" is written as "a b", so one failure stays one line of the file.
        const QString stamped = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ')
                                + QString(line).replace(QLatin1Char('\n'), QLatin1Char(' '));
        file.write(stamped.toUtf8());
        file.write("\n");
    }
}

QString logFilePath()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    return s.filePath.isEmpty() ? defaultLogPath() : s.filePath;
}

void setLogFilePath(const QString &path)
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    s.filePath = path;
}

QStringList recentLines()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    return s.recent;
}

void clearRecentLines()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    s.recent.clear();
}

} // namespace kavoru::diagnostics
