// The CSV reader on any bytes; whatever it reads, the writer writes so that it reads back
// the same. The table reader of the imports keeps its records in line order, and the guard
// against formulas comes off every cell it was put on.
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

    const QStringList columns{QStringLiteral("name_1"), QStringLiteral("name_2"), QStringLiteral("category_name")};
    const csv::Table table = csv::decodeTable(*text, columns);
    int line = table.headerLine;
    for (const csv::Record &record : table.records) {
        if (record.line <= line || (record.unclosedQuote && !record.fields.isEmpty()))
            std::abort();
        line = record.line;
        for (const QString &field : record.fields)
            if (csv::unguardFormula(csv::guardFormula(field)) != field)
                std::abort();
    }
    // Guarded rows under the header the imports expect read back as the same table.
    QList<csv::Row> guarded{columns};
    for (const csv::Row &row : rows)
        if (row.size() >= columns.size())
            guarded.append(row);
    const csv::Table back = csv::decodeTable(csv::encode(csv::guardFormulas(guarded)), columns);
    if (!back.headerFits || back.records.size() != guarded.size() - 1)
        std::abort();
    for (qsizetype i = 0; i < back.records.size(); ++i) {
        csv::Row row;
        for (const QString &field : back.records.at(i).fields)
            row.append(csv::unguardFormula(field));
        if (row != guarded.at(i + 1))
            std::abort();
    }
    return 0;
}
