#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavoru {

// The program's version, "major.minor.patch", as the build sets it.
QString applicationVersion();

// What the command line asks for before any window opens: the text to print before exiting
// ("--version": the program's name and version), or nullopt to start the program.
std::optional<QString> commandLineReply(const QStringList &arguments);

} // namespace kavoru
