#include "core/recent_databases.h"

#include "core/preferences.h"

#include <QDir>

#include <mutex>

namespace kavoru::recent {
namespace {
constexpr QChar kSeparator = QLatin1Char('|');

// Read-change-write of the stored list must not interleave between two writers of this
// process (the wizard and a login finishing at the same time).
std::mutex &listMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

QString makeEntry(const QString &name, const QString &path)
{
    return name + kSeparator + path;
}

Entry parseEntry(const QString &entry)
{
    const qsizetype bar = entry.lastIndexOf(kSeparator);
    if (bar < 0)
        return {entry, QString()};
    return {entry.left(bar), entry.mid(bar + 1)};
}

QList<Entry> parseEntries(const QStringList &entries)
{
    QList<Entry> result;
    result.reserve(entries.size());
    for (const QString &entry : entries)
        result.append(parseEntry(entry));
    return result;
}

QStringList withoutPath(const QStringList &entries, const QString &path)
{
    // On Windows "C:/a/b.db" and "C:\a\b.db" are one file (an entry may have been stored
    // before paths were kept with the system's separators).
    const QString suffix = kSeparator + QDir::toNativeSeparators(path);
    QStringList result;
    result.reserve(entries.size());
    for (const QString &entry : entries)
        if (!QDir::toNativeSeparators(entry).endsWith(suffix))
            result.append(entry);
    return result;
}

QStringList withEntryAtFront(const QStringList &entries, const QString &name, const QString &path)
{
    QStringList result = withoutPath(entries, path);
    result.prepend(makeEntry(name, path));
    return result;
}

void addRecentDatabase(const QString &name, const QString &path)
{
    std::lock_guard lock(listMutex());
    prefs::setRecentDatabases(withEntryAtFront(prefs::recentDatabases(), name, path));
}

void removeRecentDatabase(const QString &path)
{
    std::lock_guard lock(listMutex());
    prefs::setRecentDatabases(withoutPath(prefs::recentDatabases(), path));
}

} // namespace kavoru::recent
