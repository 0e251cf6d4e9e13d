#pragma once

#include "data/row_check.h"

#include "core/medicine_line.h"
#include "core/prescription_design.h"
#include "core/prescription_fields.h"
#include "data/catalogue_rows.h"
#include "data/patient_store.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kavoru {

// The master data a prescription form works with, rows in the order the database returns
// them: a snapshot taken when it opened, plus the medicines it added itself (at the front).
struct Catalogue {
    QList<Category> categories;
    QList<Medicine> medicines;
    QList<UsageInstruction> instructions;

    // The category's name, or empty when the id is absent or names no category.
    QString categoryName(std::optional<qint64> categoryId) const;
    // The first medicine whose name_1 equals `name` exactly, or nullptr.
    const Medicine *findByName1(const QString &name) const;
};

// A stored prescription as an edit read it: the held columns and every line as stored.
struct PrescriptionVersion {
    db::RowVersion row;
    db::LoadedLines lines;
};

// What a checked edit found: nothing in the way (`conflict` empty, `saved` the row as it now
// is), or another computer's change or deletion (nothing written).
struct PrescriptionEdit {
    db::EditResult conflict;
    PrescriptionVersion saved;
};

// A saved prescription as a form shows it: the held fields (null read as empty; the fields
// the design does not hold stay empty) and its lines.
struct PrescriptionRecord {
    PrescriptionFields fields;
    QList<MedicineLine> lines;
    // Its patient, when it has one that is still there.
    std::optional<Patient> patient;
    // The row and its lines as stored when they were read: what an edit is checked against.
    PrescriptionVersion version;
    // The design it was last printed on; absent for a row stored without one (an older
    // program, a clinic without the column).
    std::optional<int> design;
};

// Who a prescription is stored for. With `id`, that patient of the clinic (a patient who is
// gone meanwhile counts as none chosen). Without, the patient of the prescription's name: when
// the row being updated already belongs to a patient of exactly that name it stays with that
// patient; otherwise a new patient is made with that name and `facts` (father's name, sex,
// birth year, phone, allergies; `facts.name` is ignored). With `id`, what the record lacks of
// father's name, sex and birth year is filled from `facts`. A prescription without a name has
// no patient.
struct PatientLink {
    std::optional<qint64> id;
    Patient facts;
};

struct PrescriptionData {
    std::optional<HeaderValues> header; // when a profile row exists (and is read)
    Catalogue catalogue;
    std::optional<PrescriptionRecord> prescription; // when asked for and its row exists
};

// Storage of prescriptions for the prescription designs. Each call opens the clinic file at
// `dbPath` (which must exist), runs its statements and closes it; failures throw DbError.
// Safe from any thread.
class PrescriptionStore
{
public:
    PrescriptionStore() = delete;

    // Profile, categories, medicines, usage instructions and, with `prescriptionId`, that
    // prescription and its lines.
    static PrescriptionData load(const QString &dbPath, const StorageRules &rules,
                                 std::optional<qint64> prescriptionId = std::nullopt);

    // Stores the held fields and the lines in one transaction: a new row when
    // `prescriptionId` is absent, otherwise an update of that row (only the held columns)
    // with all its old lines replaced. Returns the prescription's id. Nothing stays written
    // when it fails; editing a row that no longer exists fails. While other computers hold
    // the file the whole save is tried again (db::writeTransaction) before it fails.
    // `design` is the design the prescription is printed on, stored in its row's "design"
    // where the clinic has that column; without it a new row has none and an updated row
    // keeps its own. The prescription's patient is set as `patient` says (PatientLink).
    static qint64 save(const QString &dbPath, const StorageRules &rules, std::optional<qint64> prescriptionId,
                       const PrescriptionFields &fields, const QList<MedicineLine> &lines,
                       std::optional<int> design = std::nullopt, const PatientLink &patient = {});

    // The edit of stored prescription `id` that was read as `loaded`: in the same transaction
    // the row and its lines are checked to be as loaded (another computer may have changed or
    // deleted them); when they are, the held fields and the lines are stored as save() stores
    // them, otherwise nothing is written and the conflict is returned.
    // The design is not part of the check: printing on another design changes no word of it.
    static PrescriptionEdit saveEdit(const QString &dbPath, const StorageRules &rules, qint64 id,
                                     const PrescriptionVersion &loaded, const PrescriptionFields &fields,
                                     const QList<MedicineLine> &lines, std::optional<int> design = std::nullopt,
                                     const PatientLink &patient = {});

    // The design stored prescription `id` was last printed on; absent when it has none, the
    // clinic lacks the column or there is no such row.
    static std::optional<int> storedDesign(const QString &dbPath, qint64 id);

    // Stored prescription `id` as an edit of it would read it now (empty when it is gone).
    static PrescriptionVersion version(const QString &dbPath, const StorageRules &rules, qint64 id);

    // The columns a design's edit is checked on: its held fields; and the columns of a line.
    static db::RowCheck rowCheck(const StorageRules &rules);
    static const db::LinesCheck &linesCheck();

    // Adds a medicine to the catalogue and returns it with its new id (CatalogueStore).
    static Medicine addMedicine(const QString &dbPath, const QString &name1, const std::optional<QString> &name2,
                                std::optional<qint64> categoryId);
    // Every row of `medicines`.
    static QList<Medicine> loadMedicines(const QString &dbPath);
    // True when a medicine with exactly this name_1 exists.
    static bool medicineExists(const QString &dbPath, const QString &name1);

    // The header values of a profile row as a design shows them (fallbacks for nulls,
    // upper case where the rules say so).
    static HeaderValues headerFromProfile(const QHash<QString, std::optional<QString>> &row, const StorageRules &rules);
    // The four count columns of a stored line.
    static QStringList storedCounts(const StorageRules &rules, const MedicineLine &line);
};

} // namespace kavoru
