#include "core/prescription_file_name.h"

#include "core/pdf_writer.h"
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

QString writePrescriptionPdf(const QList<QImage> &pages, const QString &patientName)
{
    const QString folder = prescriptionsFolder();
    pdf::makeFolder(folder);
    const QString path = QDir(folder).filePath(prescriptionFileName(patientName, seams::now().toMSecsSinceEpoch()));
    pdf::writeImagePages(pages, path);
    return path;
}

} // namespace kavoru
