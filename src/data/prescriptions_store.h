#pragma once

#include "data/list_tables.h"
#include "data/list_window.h"
#include "data/row_check.h"

#include <QList>
#include <QString>

namespace kavoru {

// A saved prescription as the prescriptions list shows it. Texts as read: a null QString
// stands for NULL.
struct PrescriptionListRow {
    qint64 id = 0;
    QString patientName;
    QString diagnosis;
    QString visitDate;
    // The prescription's patient (0 when it has none) and what tells the patient apart from a
    // namesake: empty without a patient.
    qint64 patientId = 0;
    QString age; // as written on the prescription
    QString fatherName;
    QString sex;
    QString fileNumber;
    // Part of a result selected whole under another search (PrescriptionsStore::loadPage).
    bool inSelectedResult = false;
};

// What a prescriptions list shows: the prescriptions whose patient's name holds `patient` and
// whose diagnosis holds `diagnosis` (as typed, never trimmed; case is ignored; an empty text
// asks for nothing, a NULL value holds no text), newest first. A patient's history narrows it
// to that patient's prescriptions (`patientId`), or, for prescriptions stored without a
// patient, to those of exactly `exactName`.
struct PrescriptionQuery {
    QString patient;
    QString diagnosis;
    qint64 patientId = 0;
    std::optional<QString> exactName;
    bool operator==(const PrescriptionQuery &) const = default;
};
using PrescriptionSelection = ListSelection<PrescriptionQuery>;

// The special prescriptions whose title holds `title` and whose prescription's patient's name
// holds `patient` (compared as a prescription search compares), newest first.
struct SpecialQuery {
    QString title;
    QString patient;
    bool operator==(const SpecialQuery &) const = default;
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

    // The window `page` of what `query` finds, with each prescription's patient's facts. A
    // history by exact name is served by the patients' history index, a history by patient by
    // the prescriptions' patient index, a search of three letters or more by the search
    // index. When `selected` is given (a result selected whole under another query), each
    // row tells whether it is part of it.
    static QList<PrescriptionListRow> loadPage(const QString &dbPath, const PrescriptionQuery &query,
                                               const PageRequest &page,
                                               const std::optional<SelectedResult<PrescriptionQuery>> &selected = {});
    // How many prescriptions `query` finds (up to the id `top` when given).
    static qint64 count(const QString &dbPath, const PrescriptionQuery &query, std::optional<qint64> top = {});
    // The ids a list starts its windows from, one every `every` rows below `top` (see
    // db::everyNthKey).
    static QList<qint64> pageKeys(const QString &dbPath, const PrescriptionQuery &query, qint64 top, int every);
    // Of `ids`, those that `query` finds up to `top`.
    static QList<qint64> idsAmong(const QString &dbPath, const PrescriptionQuery &query, qint64 top,
                                  const QList<qint64> &ids);
    // Deletes the selected prescriptions (only their `prescriptions` rows: the medicine lines and
    // the special entries that point to them stay), all in one writer transaction: when any
    // fails nothing is deleted. The number deleted.
    static qint64 deleteSelection(const QString &dbPath, const PrescriptionSelection &selection);

    // Creates `special_prescriptions` when the file lacks it.
    static void ensureSpecialTable(const QString &dbPath);
    // The window `page` of the special entries `query` finds, newest first, left-joined with
    // their prescriptions. The table is created first when it is missing; a failure of that
    // step is ignored.
    static QList<SpecialEntry> loadSpecialPage(const QString &dbPath, const SpecialQuery &query,
                                               const PageRequest &page);
    static qint64 countSpecial(const QString &dbPath, const SpecialQuery &query, std::optional<qint64> top = {});
    static QList<qint64> specialPageKeys(const QString &dbPath, const SpecialQuery &query, qint64 top, int every);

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

    static void removeSpecial(const QString &dbPath, qint64 specialId)
    {
        deleteRowsById(dbPath, ListTable::SpecialPrescriptions, {specialId});
    }
};

} // namespace kavoru

Q_DECLARE_TYPEINFO(kavoru::PrescriptionListRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kavoru::SpecialEntry, Q_RELOCATABLE_TYPE);
