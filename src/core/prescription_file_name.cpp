#include "core/prescription_file_name.h"

#include "core/pdf_writer.h"
#include "core/seams.h"

#include <QDir>

namespace kavoru {

QString prescriptionsFolder()
{
    const std::optional<QString> profile = seams::environment("USERPROFILE");
    // An empty USERPROFILE would make "Desktop" a path relative to the working folder.
    const QString base =
        profile && !profile->isEmpty() ? QDir(*profile).filePath(QStringLiteral("Desktop")) : seams::documentsDir();
    return QDir(base).filePath(QStringLiteral("Velmora_Prescriptions"));
}

QString prescriptionFileName(const QString &patientName, qint64 msecsSinceEpoch)
{
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    QString name;
    name.reserve(patientName.size());
    for (qsizetype i = 0; i < patientName.size(); ++i) {
        // Whole code points: a letter outside the first plane is two UTF-16 units.
        const char32_t c =
            patientName.at(i).isHighSurrogate() && i + 1 < patientName.size() && patientName.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(patientName.at(i), patientName.at(i + 1))
                : char32_t(patientName.at(i).unicode());
        const qsizetype units = c > 0xFFFF ? 2 : 1;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Format) {
            // Direction marks, embeddings, overrides and isolates, joiners, the byte-order
            // mark: invisible in the name, they would reorder or hide what the file manager
            // shows (an override makes "..._123.pdf" read as "fdp.321_...").
        } else if (category == QChar::Other_Control || category == QChar::Separator_Line
                   || category == QChar::Separator_Paragraph || (c < 0x80 && reserved.contains(QChar(char16_t(c))))) {
            // Not allowed in a Windows file name, or a line break within one.
            name += QLatin1Char('_');
        } else {
            name += QStringView(patientName).mid(i, units);
        }
        i += units - 1;
    }
    if (name.isEmpty())
        name = QStringLiteral("New_Patient");
    return name + QLatin1Char('_') + QString::number(msecsSinceEpoch) + QStringLiteral(".pdf");
}

void writePdfFile(const PdfPages &pages, const QString &path)
{
    if (!pages.document.isEmpty())
        pdf::writeDocument(pages.document, path);
    else
        pdf::writeImagePages(pages.pictures, path);
}

QString writePrescriptionPdf(const PdfPages &pages, const QString &patientName)
{
    const QString folder = prescriptionsFolder();
    pdf::makeFolder(folder);
    const QString path = QDir(folder).filePath(prescriptionFileName(patientName, seams::now().toMSecsSinceEpoch()));
    writePdfFile(pages, path);
    return path;
}

} // namespace kavoru
