#pragma once

#include "core/medicine_line.h"
#include "core/prescription_design.h"
#include "core/prescription_fields.h"
#include "data/prescription_store.h"

#include <QList>
#include <QObject>
#include <QString>

namespace kavoru::ui {

// The prescription being written: its fields, its medicine lines, the doctor's header it is
// written under and the catalogue its choices come from. It knows no widget and no database;
// the sheets show it and edit it, a session loads and saves it. While it is locked (a save
// is taking it to paper) its lines stay as they are.
class PrescriptionDraft : public QObject
{
    Q_OBJECT
public:
    explicit PrescriptionDraft(const HeaderValues &sampleHeader, QObject *parent = nullptr);

    const PrescriptionFields &fields() const { return m_fields; }
    const QString &field(Field field) const { return m_fields.value(field); }
    void setField(Field field, const QString &value);
    // Every field of `fields` in `which` (the others keep their value).
    void setFields(const PrescriptionFields &fields, const QList<Field> &which);

    const QList<MedicineLine> &lines() const { return m_lines; }
    void addLine(const MedicineLine &line);
    void removeLine(int index);
    void setLines(const QList<MedicineLine> &lines);

    // The doctor's header: the design's sample values until a profile is read.
    const HeaderValues &header() const { return m_header; }
    void setHeader(const HeaderValues &header);
    // Whether `header()` is the clinic's own (read from its profile) or still the sample.
    bool hasClinicHeader() const { return m_hasClinicHeader; }

    const Catalogue &catalogue() const { return m_catalogue; }
    void setCatalogue(const Catalogue &catalogue);
    // A medicine the doctor added to the catalogue while writing: offered first from now on.
    void addMedicine(const Medicine &medicine);
    void setMedicines(const QList<Medicine> &medicines);

    // No line is added or removed while locked.
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);

    // The patient it is written for: a patient of the clinic (id not 0), chosen from the
    // suggestions or read with a stored prescription, or a new patient (id 0), made when the
    // prescription is saved from its name and the facts given beside the sheet.
    const Patient &patient() const { return m_patient; }
    bool hasChosenPatient() const { return m_patient.id != 0; }
    // Chooses `chosen`: its name goes into the name field and its age in `year` (from the
    // birth year) into the age field; its newest weight is offered (offeredWeight()), not
    // filled in.
    void choosePatient(const PatientSummary &chosen, int year);
    // The patient of a stored prescription (none: a new patient), the fields left alone.
    void setPatient(const std::optional<Patient> &patient);
    // A new patient again: no record, no facts.
    void clearPatient();
    // The father's name, sex and birth year given beside the sheet: a new patient's, or what a
    // chosen patient's record lacks.
    void setPatientFacts(const QString &fatherName, const QString &sex, std::optional<int> birthYear);
    // The allergies of a new patient, as typed (a chosen patient's are edited on its record).
    void setNewPatientAllergies(const QString &allergies);
    // How a save stores the patient. A new patient without a birth year gets one from an age
    // field that begins with a number of years (in `year`).
    PatientLink patientLink(int year) const;

    // The newest weight of the chosen patient and the visit date it was written on.
    const QString &offeredWeight() const { return m_offeredWeight; }
    const QString &offeredWeightDate() const { return m_offeredWeightDate; }

    // Values taken over from an earlier visit (a renewal) that may be out of date: the visit
    // date they were written on, and whether the weight and the age are such copies. Typing
    // into the field makes it the doctor's own.
    const QString &carriedFrom() const { return m_carriedFrom; }
    bool isCarried(Field field) const { return m_carried.contains(field); }
    void setCarried(const QList<Field> &fields, const QString &visitDate);

    // The allergy of the patient that the medicine's name, second name or category matches
    // (case ignored, either holding the other), empty when none does.
    QString allergyMatching(const QString &name1, const QString &name2, const QString &category) const;
    // The names of an allergies text ("penicillin, sulfa"), as typed.
    static QStringList allergyNames(const QString &allergies);

    // A patient's name or a medicine line: something worth saving.
    bool isEmpty() const { return m_fields.patientName.isEmpty() && m_lines.isEmpty(); }

signals:
    void fieldChanged(kavoru::Field field, const QString &value);
    void linesChanged();
    void headerChanged();
    void catalogueChanged();
    void lockedChanged(bool locked);
    // The patient, its facts, the offered weight or the carried values changed.
    void patientChanged();

private:
    PrescriptionFields m_fields;
    QList<MedicineLine> m_lines;
    HeaderValues m_header;
    bool m_hasClinicHeader = false;
    Catalogue m_catalogue;
    bool m_locked = false;
    Patient m_patient;
    QString m_offeredWeight;
    QString m_offeredWeightDate;
    QList<Field> m_carried;
    QString m_carriedFrom;
};

} // namespace kavoru::ui
