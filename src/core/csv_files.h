#pragma once

#include <QByteArray>
#include <QString>

namespace kavoru {

// What a CSV import of the clinic's data did.
struct ImportOutcome {
    enum class Kind { Imported, EmptyFile, Failed };
    Kind kind = Kind::Failed;
    int imported = 0;  // records stored (and kept, also when a later record failed)
    QString error;     // the failure's text when Failed
};

// Writes exported bytes to `path` (a UNC path through the network root), replacing a file that
// is there. Returns the failure's text, or an empty text when it went well.
QString writeExportFile(const QString &path, const QByteArray &bytes);

} // namespace kavoru
