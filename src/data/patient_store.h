#pragma once

#include "data/prescriptions_store.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavoru {

// One person the clinic writes for. Texts as stored, NULL read as empty; `birthYear` is a
// Gregorian year.
struct Patient {
    qint64 id = 0;
    QString fileNumber;
    QString name;
    QString fatherName;
    QString sex; // "m", "f" or empty
    std::optional<int> birthYear;
    QString phone;
    QString allergies; // as typed: names separated by commas
    QString notes;
    QString createdAt;

    // The age in `year` from the birth year, nullopt without one.
    std::optional<int> ageIn(int year) const
    {
        if (!birthYear || *birthYear > year)
            return std::nullopt;
        return year - *birthYear;
    }
};

// A patient as a list or a suggestion shows one: the record, how many prescriptions the
// patient has, the newest one's visit date, and the newest stored weight with its visit date.
struct PatientSummary {
    Patient patient;
    qint64 prescriptions = 0;
    QString lastVisit;
    QString lastWeight;
    QString lastWeightDate;
};

// Two records the clinic may hold for one person: names equal when case and spaces are ignored.
struct SuspectedMerge {
    Patient first; // the older record (lower id)
    Patient second;
};

// The names of every patient, for the name box's suggestions: read once, then searched in
// memory at every keystroke; ordered by the patient seen most recently (newest prescription),
// then the newest record.
class PatientIndex
{
public:
    struct Entry {
        qint64 id = 0;
        QString name;   // case-folded, spaces simplified
        QString father; // the same
    };
    PatientIndex() = default;
    explicit PatientIndex(QList<Entry> entries)
        : m_entries(std::move(entries))
    { }

    // The ids of the first `limit` patients whose name or father's name begins with `typed`,
    // or has a word beginning with it (case ignored), in the index's order.
    QList<qint64> match(const QString &typed, int limit) const;
    qsizetype size() const { return m_entries.size(); }

private:
    QList<Entry> m_entries;
};

// The clinic's patients. Each call opens the clinic at `dbPath`, runs its statements and
// closes it; failures throw DbError; writes are retried as a whole while another computer
// holds the clinic. Safe from any thread.
class PatientStore
{
public:
    PatientStore() = delete;

    // A new patient from `patient` (its id is ignored); its id. Without a file number the
    // patient's id is its file number.
    static qint64 create(const QString &dbPath, const Patient &patient);
    // The patient `id`, nullopt when there is none.
    static std::optional<Patient> load(const QString &dbPath, qint64 id);
    // Stores every field of `patient` over the row of its id. Fails with NotFound when the
    // row is gone.
    static void update(const QString &dbPath, const Patient &patient);

    // The patients whose name or father's name begins with `typed` (or has a word beginning
    // with it), case ignored for Latin letters, at most `limit`, those seen most recently
    // first. Empty `typed` gives none.
    static QList<PatientSummary> suggest(const QString &dbPath, const QString &typed, int limit = 8);
    // The index suggest() searches, and the summaries of `ids` in that order (those gone left out).
    static PatientIndex loadIndex(const QString &dbPath);
    static QList<PatientSummary> summaries(const QString &dbPath, const QList<qint64> &ids);
    // Every patient whose name, father's name, phone or file number holds `search` (every
    // patient when it is empty), newest record first.
    static QList<PatientSummary> list(const QString &dbPath, const QString &search = {});
    // One patient's summary (nullopt when the patient is gone).
    static std::optional<PatientSummary> summary(const QString &dbPath, qint64 id);

    // The prescriptions of patient `id` only, newest first.
    static QList<PrescriptionListRow> history(const QString &dbPath, qint64 id);

    // Pairs of records whose names are equal when case and spaces are ignored, each pair
    // once, oldest records first.
    static QList<SuspectedMerge> suspectedMerges(const QString &dbPath);
    // Makes `gone` part of `kept` in one transaction: its prescriptions move to `kept`, what
    // `kept` lacks (father's name, sex, birth year, phone) is taken from `gone`, the allergies
    // and notes of both are kept, and `gone` is deleted. Fails with NotFound when either
    // record is gone; merging a record with itself does nothing.
    static void merge(const QString &dbPath, qint64 kept, qint64 gone);
};

} // namespace kavoru
