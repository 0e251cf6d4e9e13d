/*
 * Hands out the version set by the build and answers a "--version" argument, matched whole and in
 * any position after the program's name.
 */
#include "core/version.h"

#ifndef KAVORU_VERSION
#error "The build defines KAVORU_VERSION for this file."
#endif

namespace kavoru {

QString applicationVersion()
{
    return QStringLiteral(KAVORU_VERSION);
}

std::optional<QString> commandLineReply(const QStringList &arguments)
{
    // The first argument is the program itself.
    if (arguments.mid(1).contains(QLatin1String("--version")))
        return QStringLiteral("Kavoru System %1").arg(applicationVersion());
    return std::nullopt;
}

} // namespace kavoru
