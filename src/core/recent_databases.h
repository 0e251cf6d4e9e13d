#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kavoru::recent {

// One entry of the recent clinic databases: a display name and the full path of the file,
// stored as "name|path" in the preference "recent_databases_list", most recent first.
struct Entry {
    QString name;
    QString path;
    bool operator==(const Entry &other) const = default;
};

// "name|path". The name comes first; the path never holds a "|" (no file system allows it
// in a Windows path), so the entry is read back by its last "|".
QString makeEntry(const QString &name, const QString &path);

// The name is everything before the last "|" and the path everything after it; an entry
// without "|" is all name with an empty path.
Entry parseEntry(const QString &entry);
QList<Entry> parseEntries(const QStringList &entries);

// The list without any entry that ends with "|" + path (on Windows, whichever separators
// either writes).
QStringList withoutPath(const QStringList &entries, const QString &path);
// The list with every entry of `path` removed and name|path put at the front.
QStringList withEntryAtFront(const QStringList &entries, const QString &name, const QString &path);

// The same two rules applied to the stored list (read, change, write back). They touch the
// preferences store: call them off the UI thread.
void addRecentDatabase(const QString &name, const QString &path);
void removeRecentDatabase(const QString &path);

} // namespace kavoru::recent
