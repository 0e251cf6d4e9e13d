#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kavoru {

// A line of an imported file whose record was not stored, and why.
struct SkippedLine {
    enum class Reason {
        TooFewFields,  // `fields` fields where `expected` are needed
        UnclosedQuote, // a double quote opened on this line is not closed (csv::Record)
        NoName,        // the name the record must have is empty
    };
    int line = 0;
    Reason reason = Reason::TooFewFields;
    int fields = 0;
    int expected = 0;
    friend bool operator==(const SkippedLine &, const SkippedLine &) = default;
};

// What a CSV import of the clinic's data did.
struct ImportOutcome {
    enum class Kind {
        Imported,    // at least one record stored; `skipped` lists the others
        EmptyFile,   // no record after the header (or none at all)
        WrongHeader, // no delimiter splits the header into `columns`; nothing stored
        NoUsableRow, // records after the header, none of them usable (`skipped` says why)
        Failed,      // the file could not be read or a record failed (`failure`)
    };
    Kind kind = Kind::Failed;
    int imported = 0;           // records stored (and kept, also when a later record failed)
    QList<SkippedLine> skipped; // in file order
    QStringList columns;        // the expected header
    Failure failure;            // why, when Failed
};

// Writes exported bytes to `path` (a UNC path through the network root), replacing a file that
// is there. Throws DbError (FileAccess, with the system's reason) when it cannot.
void writeExportFile(const QString &path, const QByteArray &bytes);

} // namespace kavoru
