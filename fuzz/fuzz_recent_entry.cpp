// Entries of the recent list come from the preferences file, which anything may have
// written: "name|path" is split at the last "|" and put together again unchanged.
#include "core/recent_databases.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kavoru;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const recent::Entry entry = recent::parseEntry(text);
    if (entry.path.contains(u'|'))
        std::abort();
    if (text.contains(u'|') && recent::makeEntry(entry.name, entry.path) != text)
        std::abort();
    if (!text.contains(u'|') && (entry.name != text || !entry.path.isEmpty()))
        std::abort();
    const QStringList list = text.split(u'\n');
    if (recent::parseEntries(list).size() != list.size())
        std::abort();
    recent::withoutPath(list, entry.path);
    recent::withEntryAtFront(list, entry.name, entry.path);
    return 0;
}
