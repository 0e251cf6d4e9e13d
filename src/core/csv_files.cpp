/*
 * Saves export bytes through QSaveFile, so the target is normally replaced only on commit; a
 * failed open, write or commit throws DbError with the path.
 */
#include "core/csv_files.h"

#include "core/seams.h"

#include <QSaveFile>

namespace kavoru {

void writeExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(seams::toLocalPath(path));
    const auto fail = [&path](const QString &reason) {
        throw DbError(path + QStringLiteral(": ") + reason, FailureCause::FileAccess);
    };
    // Some network shares refuse the rename of a finished temporary file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        fail(error);
    }
    // Buffered data is flushed here, so a full disk may show only now.
    if (!file.commit())
        fail(file.errorString());
}

} // namespace kavoru
