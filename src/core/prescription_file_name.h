#pragma once

#include "core/printed_pages.h"

#include <QString>

namespace kavoru {

// "Velmora_Prescriptions" on the user's Desktop (USERPROFILE\Desktop), or in the Documents
// folder when USERPROFILE is not set.
QString prescriptionsFolder();

// The PDF's file name: the patient name with \ / : * ? " < > |, control characters and line
// or paragraph separators each replaced by "_" and invisible format characters (direction
// marks, embeddings, overrides and isolates, zero-width spaces and joiners, the byte-order
// mark, the Arabic letter mark: Unicode category Cf) left out; "New_Patient" when nothing is
// left; then "_", the time in milliseconds since 1970 (UTC) and ".pdf". Blanks, other
// punctuation and non-Latin letters stay as typed.
QString prescriptionFileName(const QString &patientName, qint64 msecsSinceEpoch);

// Writes `pages` as a new PDF in the prescriptions folder (made when missing), named after the
// patient and the current time, and returns its path. Blocks on the disk: call it off the UI
// thread. Throws DbError (FileAccess) when the folder or the file cannot be written.
QString writePrescriptionPdf(const PdfPages &pages, const QString &patientName);

// Writes `pages` into a new file at `path`: the document as it is, or the pictures as a PDF of
// lossless pictures. Throws PdfError.
void writePdfFile(const PdfPages &pages, const QString &path);

} // namespace kavoru
