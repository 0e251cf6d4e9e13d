// The CSV reader on any bytes; whatever it reads, the writer writes so that it reads back
// the same.
#include "core/csv.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kavoru;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> text = csv::fromUtf8(bytes);
    if (!text)
        return 0;
    const QList<csv::Row> rows = csv::decode(*text);
    for (const char *delimiter : {",", ";", "\t", "|"})
        csv::decodeWith(*text, QString::fromLatin1(delimiter));
    // decode() drops rows whose fields are all empty, so its rows make a table the writer
    // must carry through unchanged.
    if (csv::decode(csv::encode(rows)) != rows)
        std::abort();
    return 0;
}
