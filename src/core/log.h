#pragma once

#include <QString>
#include <QStringList>

namespace kavoru {

// The diagnostic log: one line per failure, a fixed English prefix followed by the error's
// own text. Lines go to stderr and to "kavoru.log" in the program's data folder.
namespace diagnostics {

void logError(const QString &prefix, const QString &error);

// Where the log file lives; tests point it into their temporary folder.
QString logFilePath();
void setLogFilePath(const QString &path);

// The lines logged by this process, oldest first (the last few hundred).
QStringList recentLines();
void clearRecentLines();

} // namespace diagnostics
} // namespace kavoru
