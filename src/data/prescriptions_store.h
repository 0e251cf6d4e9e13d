#pragma once

#include "data/list_tables.h"
#include "data/row_check.h"

#include <QList>
#include <QString>

namespace kavoru {

// A saved prescription as the prescriptions list shows and searches it. Texts as read: a null
// QString stands for NULL. The lower-cased copies are made once per load, for the search.
struct PrescriptionListRow {
    qint64 id = 0;
    QString patientName;
    QString diagnosis;
    QString visitDate;
    QString lowerPatientName;
    QString lowerDiagnosis;
    // The prescription's patient (0 when it has none) and what tells the patient apart from a
    // namesake: empty without a patient.
    qint64 patientId = 0;
    QString age; // as written on the prescription
    QString fatherName;
    QString sex;
    QString fileNumber;
};

// A special prescription (a titled bookmark) with what it points to. `patientName`,
// `diagnosis` and `visitDate` are null when the prescription is gone (or its value is NULL).
struct SpecialEntry {
    qint64 specialId = 0;
    QString title; // null when the entry has none
    qint64 originalPrescriptionId = 0;
    QString patientName;
    QString diagnosis;
    QString visitDate;
    QString changedAt = {}; // the entry's change stamp as loaded; null when none
    qint64 patientId = 0;   // the prescription's patient; 0 when none (or gone)
};

// The saved prescriptions and their special entries, for the two record screens. Each call
// opens the clinic file at `dbPath` (which must exist), runs its statements and closes it;
// failures throw DbError. Writes are retried as a whole while another computer holds
// the file. Safe from any thread.
class PrescriptionsStore
{
public:
    PrescriptionsStore() = delete;

    // Every prescription, newest first (descending id), with its patient's facts.
    static QList<PrescriptionListRow> loadList(const QString &dbPath);

    // The prescriptions of the patient named exactly `patientName` (as stored: case, spaces and
    // letters as typed), newest first (descending id). Served by the patients' history index.
    static QList<PrescriptionListRow> loadHistory(const QString &dbPath, const QString &patientName);

    // Creates `special_prescriptions` when the file lacks it.
    static void ensureSpecialTable(const QString &dbPath);
    // Every special entry, newest first, left-joined with its prescription. The table is
    // created first when it is missing; a failure of that step is ignored.
    static QList<SpecialEntry> loadSpecialEntries(const QString &dbPath);

    // A new entry titled `title` pointing to `prescriptionId`; its id.
    static qint64 addSpecial(const QString &dbPath, const QString &title, qint64 prescriptionId);
    // Renames the entry as it was loaded (`loaded`: its id, title and stamp). When another
    // computer renamed or removed it meanwhile, nothing is written and the conflict is
    // returned (its one column is the title); to rename over their change, pass the
    // conflict's row as loaded (specialOf()).
    [[nodiscard]] static db::EditResult renameSpecial(const QString &dbPath, const SpecialEntry &loaded,
                                                      const QString &title);
    // `loaded` with the title and stamp of the row a conflict found.
    static SpecialEntry specialOf(SpecialEntry loaded, const db::RowVersion &row);

    // Only the `prescriptions` rows go: their medicine lines and the special entries that
    // point to them stay.
    static void deletePrescriptions(const QString &dbPath, const QList<qint64> &ids)
    {
        deleteRowsById(dbPath, ListTable::Prescriptions, ids);
    }
    static void removeSpecial(const QString &dbPath, qint64 specialId)
    {
        deleteRowsById(dbPath, ListTable::SpecialPrescriptions, {specialId});
    }
};

} // namespace kavoru

Q_DECLARE_TYPEINFO(kavoru::PrescriptionListRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kavoru::SpecialEntry, Q_RELOCATABLE_TYPE);
