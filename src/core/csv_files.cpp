#include "core/csv_files.h"

#include "core/seams.h"

#include <QSaveFile>

namespace kavoru {

QString writeExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(seams::toLocalPath(path));
    // Some network shares refuse the rename of a finished temporary file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace kavoru
