#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>

namespace kavoru {

// What a CSV import of the clinic's data did.
struct ImportOutcome {
    enum class Kind { Imported, EmptyFile, Failed };
    Kind kind = Kind::Failed;
    int imported = 0;  // records stored (and kept, also when a later record failed)
    Failure failure;   // why, when Failed
};

// Writes exported bytes to `path` (a UNC path through the network root), replacing a file that
// is there. Throws DbError (FileAccess, with the system's reason) when it cannot.
void writeExportFile(const QString &path, const QByteArray &bytes);

} // namespace kavoru
