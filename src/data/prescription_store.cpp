/*
 * Keeps prescriptions in a clinic's database: a row of sheet fields, its medicine lines, and a
 * link to a patient record. Loading collects the doctor's header, the lists to choose from and,
 * for a given id, the stored sheet with the version it was read at. Saving runs in one write
 * transaction, in a fixed order: row and lines, patient link, version stamp. An edit first
 * compares the loaded version and writes nothing on a conflict. The same StorageRules must serve
 * for loading, checking and saving, because they decide which columns are held and how doses are
 * stored and read back.
 */
#include "data/prescription_store.h"

#include "core/seams.h"
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/schema.h"

namespace kavoru {
namespace {

// The order matches the SELECT on doctor_profile in load, which files result column i under name
// i. Change both together; headerFromProfile then finds the values by these names.
const char *const kProfileColumns[] = {"name_en",         "name_local", "specialty_en",
                                       "specialty_local", "phone",      "address_local"};

// A null stays apart from a stored 0, so a medicine without a category is not taken for one of
// category 0.
std::optional<qint64> optionalInteger(const db::Statement &s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    return s.integer(column);
}

// Reads by position, so the SELECT in readMedicines must keep the order id, name_1, name_2,
// category_id.
Medicine readMedicine(const db::Statement &s)
{
    return Medicine{s.integer(0), s.textOrEmpty(1), s.optionalText(2), optionalInteger(s, 3)};
}

// The order by id also settles duplicates: Catalogue::findByName1 takes the first match, so the
// lowest id wins when two medicines share a name.
QList<Medicine> readMedicines(db::Connection &c)
{
    QList<Medicine> medicines;
    db::Statement s = c.prepare(QStringLiteral("SELECT id, name_1, name_2, category_id FROM medicines ORDER BY id"));
    while (s.step())
        medicines << readMedicine(s);
    return medicines;
}

// The columns of `prescriptions` that hold the design's fields: each field's name is its
// column, and only those names reach the SQL.
// The column of each field, in the order of Field (fieldName gives the same names).
constexpr QLatin1StringView kFieldColumns[] = {
    QLatin1StringView("patient_name"), QLatin1StringView("age"),       QLatin1StringView("weight"),
    QLatin1StringView("visit_date"),   QLatin1StringView("diagnosis"), QLatin1StringView("bp"),
    QLatin1StringView("temperature"),  QLatin1StringView("br"),        QLatin1StringView("rr"),
    QLatin1StringView("spo2"),         QLatin1StringView("complaint"), QLatin1StringView("parhez"),
};

// The enum's numeric value is the index, so kFieldColumns needs an entry for each Field at the
// same position. The assertion compares the two name lists only in builds that keep Q_ASSERT
// active.
QLatin1StringView columnOf(Field field)
{
    const QLatin1StringView column = kFieldColumns[static_cast<int>(field)];
    Q_ASSERT(fieldName(field) == column);
    return column;
}

// Keeps the order of rules.heldFields. load and writePrescription rely on it: result column or
// parameter i belongs to heldFields[i]. The names are joined into SQL lists, so the rules must
// hold at least one field for those statements to be valid.
QStringList heldColumns(const StorageRules &rules)
{
    QStringList columns;
    for (Field field : rules.heldFields)
        columns << QString(columnOf(field));
    return columns;
}

// Writes the held fields of row `id` (an update) or of a new row, then replaces its lines;
// returns the row's id. Throws NotFound for an update of a row that is gone.
qint64 writePrescription(db::Connection &c, const StorageRules &rules, std::optional<qint64> prescriptionId,
                         const PrescriptionFields &fields, const QList<MedicineLine> &lines, std::optional<int> design);

// Asks the open database, since not each clinic has the column and a statement that names it would
// fail without it. Both reading and writing the design go through this test.
bool hasDesignColumn(db::Connection &c)
{
    return schema::hasColumn(c, QLatin1StringView("prescriptions"), schema::kPrescriptionDesign);
}

// The design of row `id`, when the clinic has the column and the row one.
std::optional<int> readDesign(db::Connection &c, qint64 id)
{
    if (!hasDesignColumn(c))
        return std::nullopt;
    db::Statement s = c.prepare(QStringLiteral("SELECT design FROM prescriptions WHERE id = ?"));
    s.bind(1, id);
    // A row that is gone and a row without a design give the same empty result; a caller that must
    // tell them apart has to check the row itself.
    if (!s.step() || s.isNull(0))
        return std::nullopt;
    return static_cast<int>(s.integer(0));
}

// Sets the patient of prescription `id` as `link` says (PatientLink); returns the patient's id
// (0 for none).
qint64 linkPatient(db::Connection &c, qint64 id, const QString &patientName, const PatientLink &link);

// A held field is stored as typed, an empty one as an empty text (not null).
QString notNull(const QString &value)
{
    // QString() would be null again; building the text from "" gives one that is empty but not
    // null.
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// Rebuilds one line of the sheet from its stored row. The second name and the category are not
// stored with the line: they come from the catalogue as it is now, by exact name. A line whose
// medicine was renamed or removed still loads, but without these two.
MedicineLine lineFromItem(const db::Statement &s, const StorageRules &rules, const Catalogue &catalogue)
{
    // Columns: 0 medicine_name, 1 milligram, 2 qty, 3 morning, 4 noon, 5 afternoon, 6 night,
    // 7 frequency, 8 timing, 9 usage_instruction.
    MedicineLine line;
    line.name = s.textOrEmpty(0);
    line.mg = s.textOrEmpty(1);
    // Only a null takes the default of "3"; any stored text is used as it is.
    line.qty = s.isNull(2) ? QStringLiteral("3") : s.text(2);
    line.timing = s.textOrEmpty(8);
    line.instruction = s.textOrEmpty(9);

    const Medicine *medicine = catalogue.findByName1(line.name);
    line.name2 = medicine && medicine->name2 ? *medicine->name2 : QString();
    // The name comes from the loaded categories, so it stays empty when rules.readsCategories is
    // off, even if the medicine has a category id.
    if (rules.lineKeepsCategory && medicine)
        line.category = catalogue.categoryName(medicine->categoryId);

    // A null count reads as "0", so the dose can be joined from rows that lack some counts.
    auto count = [&](int column) { return s.isNull(column) ? QStringLiteral("0") : s.text(column); };
    if (rules.lineKeepsCounts) {
        line.morning = count(3);
        line.noon = count(4);
        line.afternoon = count(5);
        line.night = count(6);
    }
    // The dose comes either from the frequency column or from the four counts, never from a mix.
    // With JoinedCounts, a row holding 1, null, 1, 0 calls joinDose("1", "0", "1", "0") and its
    // frequency text is ignored.
    switch (rules.loadedDose) {
    case LoadedDose::Frequency:
        line.dose = s.isNull(7) ? rules.loadedDoseDefault : s.text(7);
        break;
    case LoadedDose::JoinedCounts:
        line.dose = joinDose(count(3), count(4), count(5), count(6));
        break;
    }
    return line;
}

} // namespace

// No id and an id that matches no loaded category both give an empty text.
QString Catalogue::categoryName(std::optional<qint64> categoryId) const
{
    if (!categoryId)
        return {};
    for (const Category &category : categories)
        if (category.id == *categoryId)
            return category.name;
    return {};
}

// Compares the whole name, case included. The pointer leads into the medicines list, so it must
// not be kept after that list changes or goes away; it is null when nothing matches.
const Medicine *Catalogue::findByName1(const QString &name) const
{
    for (const Medicine &medicine : medicines)
        if (medicine.name1 == name)
            return &medicine;
    return nullptr;
}

HeaderValues PrescriptionStore::headerFromProfile(const QHash<QString, std::optional<QString>> &row,
                                                  const StorageRules &rules)
{
    // A column missing from the row and a null value both take the fallback, while a stored empty
    // text is kept. The fallbacks are read as UTF-8 because some are not ASCII.
    auto value = [&](const char *column, const char *fallback) {
        const std::optional<QString> v = row.value(QString::fromLatin1(column));
        return v ? *v : QString::fromUtf8(fallback);
    };
    HeaderValues h;
    h.nameEn = value("name_en", "DR. NAME");
    h.nameLocal = value("name_local", "ډاکټر");
    h.specialtyEn = value("specialty_en", "SPECIALIST");
    h.specialtyLocal = value("specialty_local", "متخصص");
    h.phone = value("phone", "-");
    h.addressLocal = value("address_local", "پته");
    // Done after the fallbacks are filled in, so it applies to them too. Only the English name and
    // specialty are changed.
    if (rules.upperCaseNameEn)
        h.nameEn = h.nameEn.toUpper();
    if (rules.upperCaseSpecialtyEn)
        h.specialtyEn = h.specialtyEn.toUpper();
    return h;
}

// An id that no longer exists is not an error here: data.prescription stays empty and the rest is
// still filled.
PrescriptionData PrescriptionStore::load(const QString &dbPath, const StorageRules &rules,
                                         std::optional<qint64> prescriptionId)
{
    PrescriptionData data;
    db::Connection c = DatabaseHelper::openDatabase(dbPath);

    if (rules.readsProfile) {
        db::Statement s =
            c.prepare(QStringLiteral("SELECT name_en, name_local, specialty_en, specialty_local, phone, address_local "
                                     "FROM doctor_profile ORDER BY id LIMIT 1"));
        // Without a profile row headerFromProfile is not called, so the header keeps its
        // default-constructed values instead of the fallbacks there.
        if (s.step()) {
            QHash<QString, std::optional<QString>> row;
            for (int i = 0; i < 6; ++i)
                row.insert(QString::fromLatin1(kProfileColumns[i]), s.optionalText(i));
            data.header = headerFromProfile(row, rules);
        }
    }

    if (rules.readsCategories) {
        db::Statement s = c.prepare(QStringLiteral("SELECT id, name FROM categories ORDER BY id"));
        while (s.step())
            data.catalogue.categories << Category{s.integer(0), s.textOrEmpty(1)};
    }
    // Categories and medicines have to be read before the prescription, because lineFromItem looks
    // up each line's second name and category in them.
    data.catalogue.medicines = readMedicines(c);
    {
        db::Statement s = c.prepare(QStringLiteral("SELECT id, instruction_text FROM usage_instructions ORDER BY id"));
        while (s.step())
            data.catalogue.instructions << UsageInstruction{s.integer(0), s.textOrEmpty(1)};
    }

    if (prescriptionId) {
        // For held fields patient_name and age this gives "SELECT patient_name, age FROM
        // prescriptions WHERE id = ?", and result column i goes back into heldFields[i].
        const QStringList columns = heldColumns(rules);
        db::Statement s = c.prepare(
            QStringLiteral("SELECT %1 FROM prescriptions WHERE id = ?").arg(columns.join(QStringLiteral(", "))));
        s.bind(1, *prescriptionId);
        if (s.step()) {
            PrescriptionRecord record;
            for (int i = 0; i < columns.size(); ++i)
                record.fields.value(rules.heldFields[i]) = s.textOrEmpty(i);
            // lineFromItem reads these columns by position. The lines carry no position column of
            // their own, so their order on the sheet rests on the order by rowid.
            db::Statement items = c.prepare(
                QStringLiteral("SELECT medicine_name, milligram, qty, morning, noon, afternoon, night, frequency, "
                               "timing, usage_instruction FROM prescription_items WHERE prescription_id = ? "
                               "ORDER BY rowid"));
            items.bind(1, *prescriptionId);
            while (items.step())
                record.lines << lineFromItem(items, rules, data.catalogue);
            // These two versions are what saveEdit later compares with the database, the row and
            // its lines separately.
            record.version.row = rowCheck(rules).read(c, *prescriptionId).value_or(db::RowVersion{});
            record.version.lines = linesCheck().read(c, *prescriptionId);
            record.design = readDesign(c, *prescriptionId);
            // A database may have no patients table, and the join would fail there. The join also
            // drops a patient_id whose patient is gone, so the record then loads without a
            // patient.
            if (c.hasTable(QStringLiteral("patients"))) {
                db::Statement patient = c.prepare(QStringLiteral(
                    "SELECT p.id FROM prescriptions r JOIN patients p ON p.id = r.patient_id WHERE r.id = ?"));
                patient.bind(1, *prescriptionId);
                if (patient.step()) {
                    const qint64 patientId = patient.integer(0);
                    // The id is copied out before the connection closes, and nothing after this
                    // point in load may use c. PatientStore::load works from the path, not from
                    // this connection.
                    c.close();
                    record.patient = PatientStore::load(dbPath, patientId);
                }
            }
            data.prescription = std::move(record);
        }
    }
    return data;
}

// Gives the counts in the order morning, noon, afternoon, night, which writePrescription binds by
// position. They come from the line's own count fields or from splitting its dose text, with
// rules.doseDefaults passed to the split.
QStringList PrescriptionStore::storedCounts(const StorageRules &rules, const MedicineLine &line)
{
    if (rules.storedCounts == StoredCounts::LineFields)
        return {line.morning, line.noon, line.afternoon, line.night};
    return splitDose(line.dose, rules.doseDefaults);
}

// Inserts without an id and updates with one. No version is compared, so an update overwrites
// whatever was stored since the sheet was loaded; saveEdit is the way to notice such changes.
qint64 PrescriptionStore::save(const QString &dbPath, const StorageRules &rules, std::optional<qint64> prescriptionId,
                               const PrescriptionFields &fields, const QList<MedicineLine> &lines,
                               std::optional<int> design, const PatientLink &patient)
{
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    return db::writeTransaction(connection, [&](db::Connection &c) {
        // The row must be written first: a new one gets its id here, and linkPatient sets
        // patient_id on that row. The stamp comes last, after both writes to the row.
        const qint64 id = writePrescription(c, rules, prescriptionId, fields, lines, design);
        linkPatient(c, id, fields.patientName, patient);
        rowCheck(rules).stamp(c, id);
        return id;
    });
}

PrescriptionEdit PrescriptionStore::saveEdit(const QString &dbPath, const StorageRules &rules, qint64 id,
                                             const PrescriptionVersion &loaded, const PrescriptionFields &fields,
                                             const QList<MedicineLine> &lines, std::optional<int> design,
                                             const PatientLink &patient)
{
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    const db::RowCheck check = rowCheck(rules);
    return db::writeTransaction(connection, [&](db::Connection &c) {
        PrescriptionEdit edit;
        // The row's lock is taken first: it also holds the lines still.
        edit.conflict = db::verifyWithLines(c, check, id, loaded.row, linesCheck(), loaded.lines);
        // Nothing has been written at this point. edit.saved is still default-constructed, so a
        // caller may use it only when there is no conflict.
        if (edit.conflict)
            return edit;
        writePrescription(c, rules, id, fields, lines, design);
        linkPatient(c, id, fields.patientName, patient);
        check.stamp(c, id);
        // Read after the stamp and inside the same transaction, so it describes exactly what this
        // save left behind. The caller can pass it as `loaded` for the next edit without loading
        // again.
        edit.saved.row = check.read(c, id).value_or(db::RowVersion{});
        edit.saved.lines = linesCheck().read(c, id);
        return edit;
    });
}

// Uses the same two checks as load and saveEdit, so the results can be compared, provided the
// rules are the same. A row without a version gives a default RowVersion, not an error.
PrescriptionVersion PrescriptionStore::version(const QString &dbPath, const StorageRules &rules, qint64 id)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    PrescriptionVersion version;
    version.row = rowCheck(rules).read(c, id).value_or(db::RowVersion{});
    version.lines = linesCheck().read(c, id);
    return version;
}

std::optional<int> PrescriptionStore::storedDesign(const QString &dbPath, qint64 id)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    return readDesign(c, id);
}

// The check is given the held columns only; design and patient_id are not in its list.
db::RowCheck PrescriptionStore::rowCheck(const StorageRules &rules)
{
    QList<QLatin1StringView> columns;
    for (Field field : rules.heldFields)
        columns << columnOf(field);
    return db::RowCheck(QLatin1StringView("prescriptions"), columns);
}

// Built once, on the first call, and shared from then on. The list names the ten columns
// writePrescription fills besides prescription_id; a new line column belongs here, in that INSERT
// and in the SELECT of load.
const db::LinesCheck &PrescriptionStore::linesCheck()
{
    static const db::LinesCheck check(QLatin1StringView("prescription_items"), QLatin1StringView("prescription_id"),
                                      {QLatin1StringView("medicine_name"), QLatin1StringView("milligram"),
                                       QLatin1StringView("qty"), QLatin1StringView("morning"),
                                       QLatin1StringView("noon"), QLatin1StringView("afternoon"),
                                       QLatin1StringView("night"), QLatin1StringView("frequency"),
                                       QLatin1StringView("timing"), QLatin1StringView("usage_instruction")});
    return check;
}

namespace {

// Blank text becomes null and other text is trimmed. The COALESCE in linkPatient depends on this:
// a blank fact leaves the record's gap as null instead of filling it with an empty text.
std::optional<QString> textOrNull(const QString &text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text.trimmed());
}

// Settles the patient in three steps: the record chosen in the link, else the one already linked
// if its name is the same, else a new one. An empty name means no patient, even when the link
// carries an id.
qint64 linkPatient(db::Connection &c, qint64 id, const QString &patientName, const PatientLink &link)
{
    const QString name = patientName.trimmed();
    qint64 patientId = 0;
    // A chosen id whose record is gone leaves patientId at 0, so the save goes on by name instead
    // of storing a dead link.
    if (!name.isEmpty() && link.id) {
        db::Statement found = c.prepare(QStringLiteral("SELECT id FROM patients WHERE id = ?"));
        found.bind(1, *link.id);
        if (found.step())
            patientId = *link.id;
    }
    if (!name.isEmpty() && patientId == 0) {
        // Keeps repeated saves of one sheet from adding a new patient each time. Only the record
        // linked to this prescription is compared: another patient of the same name is not picked
        // up, and a changed name leads to a new record.
        db::Statement current = c.prepare(QStringLiteral(
            "SELECT p.id FROM prescriptions r JOIN patients p ON p.id = r.patient_id WHERE r.id = ? AND p.name = ?"));
        current.bind(1, id).bind(2, name);
        // The link already stands, so the update at the end is not needed. The facts in `link` are
        // not written on this path.
        if (current.step())
            return current.integer(0);
        db::Statement insert = c.prepareInsert(
            QStringLiteral("INSERT INTO patients (name, father_name, sex, birth_year, phone, allergies, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.bind(1, name).bind(2, textOrNull(link.facts.fatherName)).bind(3, textOrNull(link.facts.sex));
        if (link.facts.birthYear)
            insert.bind(4, qint64(*link.facts.birthYear));
        else
            insert.bindNull(4);
        insert.bind(5, textOrNull(link.facts.phone))
            .bind(6, textOrNull(link.facts.allergies))
            .bind(7, seams::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        insert.run();
        patientId = insert.insertedId();
        // The file number is the record's own id, known only after the insert, hence the second
        // statement: patient 42 gets "42".
        db::Statement number = c.prepare(QStringLiteral("UPDATE patients SET file_number = ? WHERE id = ?"));
        number.bind(1, QString::number(patientId)).bind(2, patientId);
        number.run();
    } else if (patientId != 0) {
        // What the record lacks, as the doctor gave it beside the sheet.
        db::Statement fill = c.prepare(QStringLiteral(
            "UPDATE patients SET father_name = COALESCE(NULLIF(TRIM(father_name), ''), ?), "
            "sex = COALESCE(NULLIF(TRIM(sex), ''), ?), birth_year = COALESCE(birth_year, ?) WHERE id = ?"));
        // What the record holds wins: a stored birth year of 1980 stays when 1985 is given, while
        // a blank father's name is replaced. Phone and allergies are not filled in here, only in a
        // new record.
        fill.bind(1, textOrNull(link.facts.fatherName)).bind(2, textOrNull(link.facts.sex));
        if (link.facts.birthYear)
            fill.bind(3, qint64(*link.facts.birthYear));
        else
            fill.bindNull(3);
        fill.bind(4, patientId);
        fill.run();
    }
    // patientId is 0 here only for an empty name; saving such a sheet therefore clears a link it
    // had before.
    db::Statement set = c.prepare(QStringLiteral("UPDATE prescriptions SET patient_id = ? WHERE id = ?"));
    if (patientId != 0)
        set.bind(1, patientId);
    else
        set.bindNull(1);
    set.bind(2, id);
    set.run();
    return patientId;
}

// Has to run inside the caller's transaction, because an update deletes the old lines before the
// new ones go in. Parameters follow the column list: held fields first, then the design if it is
// written, then the id for an update.
qint64 writePrescription(db::Connection &c, const StorageRules &rules, std::optional<qint64> prescriptionId,
                         const PrescriptionFields &fields, const QList<MedicineLine> &lines, std::optional<int> design)
{
    QStringList columns = heldColumns(rules);
    // The design follows the held columns (bound after them), where the clinic has it.
    const bool writesDesign = design && hasDesignColumn(c);
    // When no design is given the column stays out of the statement, so an update keeps the design
    // already stored.
    if (writesDesign)
        columns << QString(schema::kPrescriptionDesign);
    // Counted from the rules, not from `columns`, which may have the design added. With 12 held
    // fields and a design, the design is parameter 13 and the id 14; without a design the id is
    // 13.
    const auto heldCount = static_cast<int>(rules.heldFields.size());
    {
        qint64 id = 0;
        if (!prescriptionId) {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            db::Statement insert =
                c.prepareInsert(QStringLiteral("INSERT INTO prescriptions (%1) VALUES (%2)")
                                    .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (int i = 0; i < heldCount; ++i)
                insert.bind(i + 1, notNull(fields.value(rules.heldFields[i])));
            if (writesDesign)
                insert.bind(heldCount + 1, qint64(*design));
            insert.run();
            id = insert.insertedId();
        } else {
            id = *prescriptionId;
            QStringList assignments;
            for (const QString &column : columns)
                assignments << column + QStringLiteral(" = ?");
            db::Statement update = c.prepare(
                QStringLiteral("UPDATE prescriptions SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))));
            for (int i = 0; i < heldCount; ++i)
                update.bind(i + 1, notNull(fields.value(rules.heldFields[i])));
            if (writesDesign)
                update.bind(heldCount + 1, qint64(*design));
            update.bind(static_cast<int>(columns.size()) + 1, id);
            update.run();
            // Must come straight after the update, since the delete below would change the count.
            // No row changed means the prescription is gone, and throwing here keeps lines from
            // being added for it.
            if (c.changes() == 0)
                throw DbError(QStringLiteral("the prescription no longer exists (id %1)").arg(id),
                              FailureCause::NotFound);
            // The lines are not matched one by one but all removed and inserted again, so no line
            // keeps its row across a save and nothing should refer to one.
            db::Statement remove =
                c.prepare(QStringLiteral("DELETE FROM prescription_items WHERE prescription_id = ?"));
            remove.bind(1, id);
            remove.run();
        }

        {
            // Prepared once and reused for each line, with a reset before the next set of values
            // is bound. An empty list skips the loop and leaves the prescription without lines.
            db::Statement item = c.prepare(QStringLiteral(
                "INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, "
                "noon, afternoon, night, frequency, timing, usage_instruction) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const MedicineLine &line : lines) {
                // Both forms of the dose are stored whatever the rules say, the four counts and
                // the dose text in frequency, so either way of loading finds its source in the
                // row.
                const QStringList counts = PrescriptionStore::storedCounts(rules, line);
                item.reset();
                item.bind(1, id)
                    .bind(2, line.name)
                    .bind(3, line.mg)
                    .bind(4, line.qty)
                    .bind(5, counts.value(0))
                    .bind(6, counts.value(1))
                    .bind(7, counts.value(2))
                    .bind(8, counts.value(3))
                    .bind(9, line.dose)
                    .bind(10, line.timing)
                    .bind(11, line.instruction);
                item.run();
            }
        }
        return id;
    }
}

} // namespace

Medicine PrescriptionStore::addMedicine(const QString &dbPath, const QString &name1,
                                        const std::optional<QString> &name2, std::optional<qint64> categoryId)
{
    // The id is 0 because the medicine has no row yet; the result is whatever
    // CatalogueStore::addMedicine returns.
    return CatalogueStore::addMedicine(dbPath, Medicine{0, name1, name2, categoryId});
}

// Reads the medicines alone, in the same order as load, for callers that do not need a whole
// sheet.
QList<Medicine> PrescriptionStore::loadMedicines(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    return readMedicines(c);
}

// The name goes to the query as given, without trimming, so surrounding spaces count as part of
// it. One matching row is enough.
bool PrescriptionStore::medicineExists(const QString &dbPath, const QString &name1)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(QStringLiteral("SELECT id FROM medicines WHERE name_1 = ?"));
    s.bind(1, name1);
    return s.step();
}

} // namespace kavoru
