#include "core/prescription_file_name.h"

#include "core/seams.h"

#include <QDir>

namespace kavoru {

QString prescriptionsFolder()
{
    const std::optional<QString> profile = seams::environment("USERPROFILE");
    // An empty USERPROFILE would make "Desktop" a path relative to the working folder.
    const QString base = profile && !profile->isEmpty()
                             ? QDir(*profile).filePath(QStringLiteral("Desktop"))
                             : seams::documentsDir();
    return QDir(base).filePath(QStringLiteral("Velmora_Prescriptions"));
}

QString prescriptionFileName(const QString &patientName, qint64 msecsSinceEpoch)
{
    QString name = patientName;
    if (name.isEmpty()) {
        name = QStringLiteral("New_Patient");
    } else {
        static const QString reserved = QStringLiteral("\\/:*?\"<>|");
        for (QChar &c : name)
            if (reserved.contains(c))
                c = QLatin1Char('_');
    }
    return name + QLatin1Char('_') + QString::number(msecsSinceEpoch) + QStringLiteral(".pdf");
}

} // namespace kavoru
