#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace kavoru {

// "Velmora_Prescriptions" on the user's Desktop (USERPROFILE\Desktop), or in the Documents
// folder when USERPROFILE is not set.
QString prescriptionsFolder();

// The PDF's file name: the patient name with \ / : * ? " < > | each replaced by "_" (or
// "New_Patient" when the name is empty), "_", the time in milliseconds since 1970 (UTC) and
// ".pdf". Blanks, other punctuation and non-Latin letters stay as typed.
QString prescriptionFileName(const QString &patientName, qint64 msecsSinceEpoch);

// Writes `pages` as a new PDF in the prescriptions folder (made when missing), named after the
// patient and the current time, and returns its path. Blocks on the disk: call it off the UI
// thread. Throws DbError (FileAccess) when the folder or the file cannot be written.
QString writePrescriptionPdf(const QList<QImage> &pages, const QString &patientName);

} // namespace kavoru
