/*
 * Keeps the values of one prescription and signals its listeners when they change. Field text
 * comes in through setField(), which also settles whether the chosen patient and the marks on
 * carried values still hold, so setFields() and choosePatient() go through it too. The lock
 * refuses changes to the lines alone; fields, patient and header still change under it. For a
 * save, patientLink() turns the patient and the age text into what is to be stored.
 */
#include "prescription/draft/prescription_draft.h"

#include <QRegularExpression>

namespace kavoru::ui {

PrescriptionDraft::PrescriptionDraft(const HeaderValues &sampleHeader, QObject *parent)
    : QObject(parent)
    , m_header(sampleHeader)
{
    setObjectName(QStringLiteral("prescriptionDraft"));
}

// An equal value ends here without a signal, which stops two-way bindings from echoing and leaves
// a carried mark in place. A real change emits fieldChanged() first, while the old patient is
// still set, then patientChanged() at most once. Names are compared trimmed, so a space typed
// after the chosen patient's name keeps the record.
void PrescriptionDraft::setField(Field field, const QString &value)
{
    QString &current = m_fields.value(field);
    if (current == value)
        return;
    current = value;
    emit fieldChanged(field, value);
    bool changed = m_carried.removeAll(field) > 0;
    // Another name is another person: the chosen patient no longer applies.
    if (field == Field::PatientName && m_patient.id != 0 && value.trimmed() != m_patient.name.trimmed()) {
        m_patient = Patient();
        m_offeredWeight.clear();
        m_offeredWeightDate.clear();
        changed = true;
    }
    if (changed)
        emit patientChanged();
}

void PrescriptionDraft::choosePatient(const PatientSummary &chosen, int year)
{
    // The record goes in before the name, so that setField() compares the new name with the new
    // record and keeps it. Compared with a former record it would differ, and listeners would see
    // a moment without a patient.
    m_patient = chosen.patient;
    m_offeredWeight = chosen.lastWeight;
    m_offeredWeightDate = chosen.lastWeightDate;
    setField(Field::PatientName, chosen.patient.name);
    if (const std::optional<int> age = chosen.patient.ageIn(year))
        setField(Field::Age, QString::number(*age));
    emit patientChanged();
}

void PrescriptionDraft::setPatient(const std::optional<Patient> &patient)
{
    m_patient = patient.value_or(Patient());
    m_offeredWeight.clear();
    m_offeredWeightDate.clear();
    emit patientChanged();
}

// Unlike setPatient() with no patient, this also drops the carried marks and their date. The name
// and age text stay in the fields.
void PrescriptionDraft::clearPatient()
{
    m_patient = Patient();
    m_offeredWeight.clear();
    m_offeredWeightDate.clear();
    m_carried.clear();
    m_carriedFrom.clear();
    emit patientChanged();
}

void PrescriptionDraft::setPatientFacts(const QString &fatherName, const QString &sex, std::optional<int> birthYear)
{
    if (m_patient.fatherName == fatherName && m_patient.sex == sex && m_patient.birthYear == birthYear)
        return;
    m_patient.fatherName = fatherName;
    m_patient.sex = sex;
    m_patient.birthYear = birthYear;
    emit patientChanged();
}

void PrescriptionDraft::setNewPatientAllergies(const QString &allergies)
{
    if (m_patient.id != 0 || m_patient.allergies == allergies)
        return;
    m_patient.allergies = allergies;
    emit patientChanged();
}

PatientLink PrescriptionDraft::patientLink(int year) const
{
    PatientLink link;
    if (m_patient.id != 0)
        link.id = m_patient.id;
    link.facts = m_patient;
    if (!link.facts.birthYear) {
        // Takes one to three leading digits that no further digit follows: "45 y" in 2024 gives
        // 1979. "1234" does not match and "200" fails the range check below, so both leave the
        // birth year unset.
        static const QRegularExpression years(QStringLiteral("^\\s*(\\d{1,3})(?!\\d)"));
        const QRegularExpressionMatch match = years.match(m_fields.age);
        bool ok = false;
        const int age = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
        if (ok && age >= 0 && age <= 130)
            link.facts.birthYear = year - age;
    }
    return link;
}

// Call this after the fields are filled: an empty field gets no mark, and a later setField() with
// another value removes the mark again.
void PrescriptionDraft::setCarried(const QList<Field> &fields, const QString &visitDate)
{
    m_carried.clear();
    for (Field field : fields)
        if (!m_fields.value(field).trimmed().isEmpty())
            m_carried << field;
    m_carriedFrom = visitDate;
    emit patientChanged();
}

QStringList PrescriptionDraft::allergyNames(const QString &allergies)
{
    // Cuts at a comma, semicolon, Arabic comma or line break; blank parts are dropped, so
    // "penicillin, , sulfa" gives two names.
    static const QRegularExpression separators(QStringLiteral("[,;\u060C\n]"));
    QStringList names;
    for (const QString &part : allergies.split(separators)) {
        const QString name = part.simplified();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString PrescriptionDraft::allergyMatching(const QString &name1, const QString &name2, const QString &category) const
{
    const QStringList candidates{name1.simplified().toCaseFolded(), name2.simplified().toCaseFolded(),
                                 category.simplified().toCaseFolded()};
    // Allergies are tried in the order written, and the first hit is returned in its own spelling:
    // "Penicillin" is found in the category "penicillins".
    for (const QString &allergy : allergyNames(m_patient.allergies)) {
        const QString folded = allergy.toCaseFolded();
        // Two letters match too much ("B" in every name with a b).
        if (folded.size() < 3)
            continue;
        for (const QString &candidate : candidates) {
            // The length check also keeps out an empty second name or category, which every string
            // contains and which would match any allergy.
            if (candidate.size() >= 3 && (candidate.contains(folded) || folded.contains(candidate)))
                return allergy;
        }
    }
    return {};
}

void PrescriptionDraft::setFields(const PrescriptionFields &fields, const QList<Field> &which)
{
    for (Field field : which)
        setField(field, fields.value(field));
}

void PrescriptionDraft::addLine(const MedicineLine &line)
{
    // Under the lock the call is ignored without a signal; a caller that must know asks isLocked()
    // first.
    if (m_locked)
        return;
    m_lines.append(line);
    emit linesChanged();
}

void PrescriptionDraft::removeLine(int index)
{
    if (m_locked || index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    emit linesChanged();
}

void PrescriptionDraft::setLines(const QList<MedicineLine> &lines)
{
    if (m_locked || m_lines == lines)
        return;
    m_lines = lines;
    emit linesChanged();
}

void PrescriptionDraft::setHeader(const HeaderValues &header)
{
    // Set before the comparison, so a profile equal to the sample still counts as the clinic's
    // own, though no signal follows.
    m_hasClinicHeader = true;
    if (m_header == header)
        return;
    m_header = header;
    emit headerChanged();
}

void PrescriptionDraft::setCatalogue(const Catalogue &catalogue)
{
    m_catalogue = catalogue;
    emit catalogueChanged();
}

void PrescriptionDraft::addMedicine(const Medicine &medicine)
{
    m_catalogue.medicines.prepend(medicine);
    emit catalogueChanged();
}

void PrescriptionDraft::setMedicines(const QList<Medicine> &medicines)
{
    m_catalogue.medicines = medicines;
    emit catalogueChanged();
}

void PrescriptionDraft::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit lockedChanged(locked);
}

} // namespace kavoru::ui
