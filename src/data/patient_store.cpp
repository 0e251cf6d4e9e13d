/*
 * Keeps the clinic's patient records: creating, changing, searching, listing and merging them.
 * Writes run in a writer transaction and share bindPatient, the patient reads share readPatient
 * and readSummary, and both sides rely on the fixed column order of the SQL texts. Suggestions for
 * typed text go another way: loadIndex reads the folded names into memory, match picks ids from
 * them, and summaries fetches those rows. Possible duplicates are found by name in suspectedMerges
 * and joined by merge, which moves the prescriptions before it deletes the second record.
 */
#include "data/patient_store.h"

#include "core/seams.h"
#include "data/database_helper.h"
#include "data/search_index.h"

#include <QHash>

namespace kavoru {
namespace {

db::Connection openClinic(const QString &dbPath)
{
    return DatabaseHelper::openDatabase(dbPath);
}

// The columns of a patient and of its summary, in the order readSummary() reads them.
const QString kSummaryColumns =
    QStringLiteral("p.id, p.file_number, p.name, p.father_name, p.sex, p.birth_year, p.phone, p.allergies, p.notes, "
                   "p.created_at, "
                   "(SELECT COUNT(*) FROM prescriptions r WHERE r.patient_id = p.id), "
                   "(SELECT r.visit_date FROM prescriptions r WHERE r.patient_id = p.id ORDER BY r.id DESC LIMIT 1), "
                   "(SELECT r.weight FROM prescriptions r WHERE r.patient_id = p.id AND TRIM(r.weight) <> '' "
                   "ORDER BY r.id DESC LIMIT 1), "
                   "(SELECT r.visit_date FROM prescriptions r WHERE r.patient_id = p.id AND TRIM(r.weight) <> '' "
                   "ORDER BY r.id DESC LIMIT 1)");

// Columns are read by position, so a SELECT used with it has to begin with id, file_number, name,
// father_name, sex, birth_year, phone, allergies, notes and created_at in this order. A NULL birth
// year leaves birthYear unset, which keeps it apart from a stored 0.
Patient readPatient(const db::Statement &s)
{
    Patient patient;
    patient.id = s.integer(0);
    patient.fileNumber = s.textOrEmpty(1);
    patient.name = s.textOrEmpty(2);
    patient.fatherName = s.textOrEmpty(3);
    patient.sex = s.textOrEmpty(4);
    if (!s.isNull(5))
        patient.birthYear = static_cast<int>(s.integer(5));
    patient.phone = s.textOrEmpty(6);
    patient.allergies = s.textOrEmpty(7);
    patient.notes = s.textOrEmpty(8);
    patient.createdAt = s.textOrEmpty(9);
    return patient;
}

// Columns 10 to 13 come from the subqueries of kSummaryColumns: the number of prescriptions, the
// date of the newest, and the newest weight that is not blank with its date. That weight can come
// from an older visit than the last one.
PatientSummary readSummary(const db::Statement &s)
{
    PatientSummary summary;
    summary.patient = readPatient(s);
    summary.prescriptions = s.integer(10);
    summary.lastVisit = s.textOrEmpty(11);
    summary.lastWeight = s.textOrEmpty(12);
    summary.lastWeightDate = s.textOrEmpty(13);
    return summary;
}

// A case-blind LIKE on either engine (SQLite's LIKE is case-blind for Latin letters already).
QString like(const db::Connection &c, const QString &column)
{
    return column
           + (c.engine() == db::Engine::PostgreSQL ? QStringLiteral(" ILIKE ? ESCAPE '\\'")
                                                   : QStringLiteral(" LIKE ? ESCAPE '\\'"));
}

// Fills eight consecutive parameters, from first to first + 7; callers put their own at 9. Text is
// trimmed, and blank text becomes NULL, except the name, which is bound even when empty.
void bindPatient(db::Statement &s, const Patient &p, int first)
{
    auto orNull = [](const QString &text) {
        return text.trimmed().isEmpty() ? std::optional<QString>() : std::optional<QString>(text.trimmed());
    };
    s.bind(first, orNull(p.fileNumber));
    s.bind(first + 1, p.name.trimmed());
    s.bind(first + 2, orNull(p.fatherName));
    s.bind(first + 3, orNull(p.sex));
    if (p.birthYear)
        s.bind(first + 4, qint64(*p.birthYear));
    else
        s.bindNull(first + 4);
    s.bind(first + 5, orNull(p.phone));
    s.bind(first + 6, orNull(p.allergies));
    s.bind(first + 7, orNull(p.notes));
}

// What two records of one person keep together: both texts, once each.
QString joined(const QString &a, const QString &b, const QString &separator)
{
    if (a.trimmed().isEmpty())
        return b;
    // Only a whole match counts as the same: 0700 and 0711 give "0700, 0711", while 0700 twice
    // stays 0700.
    if (b.trimmed().isEmpty() || a.trimmed() == b.trimmed())
        return a;
    return a + separator + b;
}

// The allergies of both records, each name once (case ignored).
QString joinedAllergies(const QString &a, const QString &b)
{
    QStringList names;
    QStringList seen;
    // Split at commas, semicolons, the Arabic comma and line breaks. "Penicillin, Aspirin" with
    // "penicillin; Latex" gives "Penicillin, Aspirin, Latex": the first spelling stays.
    for (const QString &list : {a, b}) {
        for (const QString &part : list.split(QRegularExpression(QStringLiteral("[,;\u060C\n]")))) {
            const QString name = part.trimmed();
            if (name.isEmpty() || seen.contains(name.toCaseFolded()))
                continue;
            seen << name.toCaseFolded();
            names << name;
        }
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

qint64 PatientStore::create(const QString &dbPath, const Patient &patient)
{
    db::Connection c = openClinic(dbPath);
    const QString now = seams::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return db::writeTransaction(c, [&](db::Connection &t) {
        db::Statement insert = t.prepareInsert(QStringLiteral(
            "INSERT INTO patients (file_number, name, father_name, sex, birth_year, phone, allergies, notes, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        bindPatient(insert, patient, 1);
        insert.bind(9, now);
        insert.run();
        const qint64 id = insert.insertedId();
        // The id exists only after the insert, so a patient without a file number gets it in a
        // second statement of the same transaction: id 42 becomes file number 42.
        if (patient.fileNumber.trimmed().isEmpty()) {
            db::Statement number = t.prepare(QStringLiteral("UPDATE patients SET file_number = ? WHERE id = ?"));
            number.bind(1, QString::number(id)).bind(2, id);
            number.run();
        }
        return id;
    });
}

std::optional<Patient> PatientStore::load(const QString &dbPath, qint64 id)
{
    db::Connection c = openClinic(dbPath);
    db::Statement s = c.prepare(
        QStringLiteral("SELECT p.id, p.file_number, p.name, p.father_name, p.sex, p.birth_year, p.phone, p.allergies, "
                       "p.notes, p.created_at FROM patients p WHERE p.id = ?"));
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    return readPatient(s);
}

void PatientStore::update(const QString &dbPath, const Patient &patient)
{
    db::Connection c = openClinic(dbPath);
    db::writeTransaction(c, [&](db::Connection &t) {
        db::Statement s = t.prepare(QStringLiteral(
            "UPDATE patients SET file_number = ?, name = ?, father_name = ?, sex = ?, birth_year = ?, phone = ?, "
            "allergies = ?, notes = ? WHERE id = ?"));
        bindPatient(s, patient, 1);
        s.bind(9, patient.id);
        s.run();
        // An UPDATE that finds no row is not an SQL error, so a missing patient has to be noticed
        // here.
        if (t.changes() == 0)
            throw DbError(QStringLiteral("no patient with id %1").arg(patient.id), FailureCause::NotFound);
    });
}

namespace {

// Matches at the start of the text or right after a space: in "gul khan", kh is found at position
// 4, while ul is not found. Both arguments are expected in folded form, where words are one space
// apart.
bool beginsWord(const QString &text, const QString &typed)
{
    if (text.startsWith(typed))
        return true;
    for (qsizetype at = text.indexOf(QLatin1Char(' ')); at >= 0; at = text.indexOf(QLatin1Char(' '), at + 1))
        if (QStringView(text).mid(at + 1).startsWith(typed))
            return true;
    return false;
}

// Case folded, spaces simplified, and the Arabic forms of yeh and kaf, which keyboards type
// for the Dari and Pashto ones, read as those.
QString folded(const QString &text)
{
    QString out = text.simplified().toCaseFolded();
    out.replace(QChar(0x064A), QChar(0x06CC)); // ي -> ی
    out.replace(QChar(0x0643), QChar(0x06A9)); // ك -> ک
    return out;
}

} // namespace

QList<qint64> PatientIndex::match(const QString &typed, int limit) const
{
    const QString word = folded(typed);
    QList<qint64> ids;
    // An empty word would match every entry. A limit of 0 would return every match, because the
    // size is compared for equality only after an id was added.
    if (word.isEmpty() || limit <= 0)
        return ids;
    // Entries lie in the order loadIndex gave them, so stopping at the limit keeps the patients
    // with the newest prescriptions.
    for (const Entry &entry : m_entries) {
        if (beginsWord(entry.name, word) || beginsWord(entry.father, word)) {
            ids << entry.id;
            if (ids.size() == limit)
                break;
        }
    }
    return ids;
}

// Patients with the newest prescription come first; those without one count as 0 and follow,
// newest record first. Last prescriptions 90 for patient 3, 120 for patient 5 and none for patient
// 7 give 5, 3, 7. Names are folded here just as match folds the typed text; both have to use the
// same folding to meet.
PatientIndex PatientStore::loadIndex(const QString &dbPath)
{
    db::Connection c = openClinic(dbPath);
    const qint64 count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM patients"));
    // The newest prescription of each patient, read once through the patients' index.
    db::Statement s = c.prepare(
        QStringLiteral("SELECT p.id, p.name, p.father_name FROM patients p "
                       "LEFT JOIN (SELECT patient_id, MAX(id) AS last FROM prescriptions WHERE patient_id IS NOT NULL "
                       "GROUP BY patient_id) r ON r.patient_id = p.id "
                       "ORDER BY COALESCE(r.last, 0) DESC, p.id DESC"));
    QList<PatientIndex::Entry> entries;
    entries.reserve(count);
    while (s.step())
        entries.append({s.integer(0), folded(s.textOrEmpty(1)), folded(s.textOrEmpty(2))});
    return PatientIndex(std::move(entries));
}

QList<PatientSummary> PatientStore::summaries(const QString &dbPath, const QList<qint64> &ids)
{
    QList<PatientSummary> rows;
    if (ids.isEmpty())
        return rows;
    db::Connection c = openClinic(dbPath);
    db::Statement s = c.prepare(QStringLiteral("SELECT %1 FROM patients p WHERE p.id = ?").arg(kSummaryColumns));
    // One query per id keeps the order of ids, which carries the ranking of suggest. An id without
    // a patient is left out, so the result can be shorter.
    for (const qint64 id : ids) {
        s.reset();
        s.bind(1, id);
        if (s.step())
            rows << readSummary(s);
    }
    return rows;
}

QList<PatientSummary> PatientStore::suggest(const QString &dbPath, const QString &typed, int limit)
{
    return summaries(dbPath, loadIndex(dbPath).match(typed, limit));
}

QList<PatientSummary> PatientStore::list(const QString &dbPath, const QString &search)
{
    db::Connection c = openClinic(dbPath);
    const QString word = search.simplified();
    QString where;
    if (!word.isEmpty()) {
        where = QStringLiteral(" WHERE %1 OR %2 OR %3 OR %4")
                    .arg(like(c, QStringLiteral("p.name")), like(c, QStringLiteral("p.father_name")),
                         like(c, QStringLiteral("p.phone")), like(c, QStringLiteral("p.file_number")));
    }
    db::Statement s =
        c.prepare(QStringLiteral("SELECT %1 FROM patients p%2 ORDER BY p.id DESC").arg(kSummaryColumns, where));
    if (!word.isEmpty()) {
        // The same pattern goes to all four columns, with % on both sides so that it matches
        // anywhere in a field.
        const QString pattern = QLatin1Char('%') + search::likeLiteral(word) + QLatin1Char('%');
        for (int i = 1; i <= 4; ++i)
            s.bind(i, pattern);
    }
    QList<PatientSummary> rows;
    while (s.step())
        rows << readSummary(s);
    return rows;
}

std::optional<PatientSummary> PatientStore::summary(const QString &dbPath, qint64 id)
{
    db::Connection c = openClinic(dbPath);
    db::Statement s = c.prepare(QStringLiteral("SELECT %1 FROM patients p WHERE p.id = ?").arg(kSummaryColumns));
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    return readSummary(s);
}

QList<PrescriptionListRow> PatientStore::history(const QString &dbPath, qint64 id)
{
    db::Connection c = openClinic(dbPath);
    // patient_id is fixed by the condition, so the rows come by id alone, newest first.
    db::Statement s = c.prepare(
        QStringLiteral("SELECT id, patient_name, diagnosis, visit_date FROM prescriptions WHERE patient_id = ? "
                       "ORDER BY patient_id DESC, id DESC"));
    s.bind(1, id);
    QList<PrescriptionListRow> rows;
    while (s.step()) {
        PrescriptionListRow row;
        row.id = s.integer(0);
        row.patientName = s.text(1);
        row.diagnosis = s.text(2);
        row.visitDate = s.text(3);
        row.patientId = id;
        rows << std::move(row);
    }
    return rows;
}

QList<SuspectedMerge> PatientStore::suspectedMerges(const QString &dbPath)
{
    db::Connection c = openClinic(dbPath);
    db::Statement s = c.prepare(
        QStringLiteral("SELECT p.id, p.file_number, p.name, p.father_name, p.sex, p.birth_year, p.phone, p.allergies, "
                       "p.notes, p.created_at FROM patients p ORDER BY p.id"));
    QHash<QString, QList<Patient>> byKey;
    // A QHash has no order of its own; this list keeps the keys as they were first met, so the
    // pairs come out in a steady order.
    QStringList order;
    while (s.step()) {
        Patient patient = readPatient(s);
        // Names that differ just in case or spacing share a key: "Gul Khan" and "gulkhan" both
        // give gulkhan. Blank names are left out, as they would all pair with each other.
        QString key = patient.name.toCaseFolded();
        key.remove(QRegularExpression(QStringLiteral("\\s+")));
        if (key.isEmpty())
            continue;
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            order << key;
            found = byKey.insert(key, {});
        }
        found->append(std::move(patient));
    }
    QList<SuspectedMerge> pairs;
    for (const QString &key : order) {
        const QList<Patient> &same = byKey[key];
        // Each pair once, the lower id first: patients 2, 5 and 9 give 2 with 5, 2 with 9 and 5
        // with 9. A name held by n records gives n(n - 1) / 2 pairs.
        for (qsizetype i = 0; i < same.size(); ++i)
            for (qsizetype j = i + 1; j < same.size(); ++j)
                pairs << SuspectedMerge{same.at(i), same.at(j)};
    }
    return pairs;
}

void PatientStore::merge(const QString &dbPath, qint64 kept, qint64 gone)
{
    // Merging a record with itself would end in deleting it.
    if (kept == gone)
        return;
    db::Connection c = openClinic(dbPath);
    db::writeTransaction(c, [&](db::Connection &t) {
        auto read = [&](qint64 id) {
            db::Statement s = t.prepare(QStringLiteral(
                "SELECT p.id, p.file_number, p.name, p.father_name, p.sex, p.birth_year, p.phone, p.allergies, "
                "p.notes, p.created_at FROM patients p WHERE p.id = ?"));
            s.bind(1, id);
            if (!s.step())
                throw DbError(QStringLiteral("no patient with id %1").arg(id), FailureCause::NotFound);
            return readPatient(s);
        };
        // Both are read before anything is written, so a missing patient throws while the tables
        // are unchanged.
        Patient into = read(kept);
        const Patient from = read(gone);
        // Name and file number stay those of the kept record. Father's name, sex and birth year
        // come from the other only where the kept one has none: 1980 against 1982 stays 1980.
        if (into.fatherName.trimmed().isEmpty())
            into.fatherName = from.fatherName;
        if (into.sex.trimmed().isEmpty())
            into.sex = from.sex;
        if (!into.birthYear)
            into.birthYear = from.birthYear;
        into.phone = joined(into.phone, from.phone, QStringLiteral(", "));
        into.allergies = joinedAllergies(into.allergies, from.allergies);
        into.notes = joined(into.notes, from.notes, QStringLiteral("\n"));
        // Has to come before the DELETE: prescriptions point to their patient by patient_id and
        // would otherwise name a record that is gone.
        db::Statement move = t.prepare(QStringLiteral("UPDATE prescriptions SET patient_id = ? WHERE patient_id = ?"));
        move.bind(1, kept).bind(2, gone);
        move.run();
        db::Statement store = t.prepare(QStringLiteral(
            "UPDATE patients SET file_number = ?, name = ?, father_name = ?, sex = ?, birth_year = ?, phone = ?, "
            "allergies = ?, notes = ? WHERE id = ?"));
        bindPatient(store, into, 1);
        store.bind(9, kept);
        store.run();
        db::Statement drop = t.prepare(QStringLiteral("DELETE FROM patients WHERE id = ?"));
        drop.bind(1, gone);
        drop.run();
    });
}

} // namespace kavoru
