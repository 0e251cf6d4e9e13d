#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kavoru {

// A field of a prescription: one text of the patient's visit, as typed.
enum class Field {
    PatientName,
    Age,
    Weight,
    VisitDate,
    Diagnosis,
    Bp,
    Temperature,
    Br,
    Rr,
    Spo2,
    Complaint,
    Parhez,
};

// Every field, in the order of the columns of `prescriptions`.
const QList<Field> &allFields();

// The field's name: its column in `prescriptions`, and its id in the free layout's stored
// elements. The one table of these names.
QString fieldName(Field field);
// The field named `name`, or nothing when no field has that name.
std::optional<Field> fieldNamed(const QString &name);

// The fields of a prescription, each a text as typed; a design that does not hold a field
// leaves it empty.
struct PrescriptionFields {
    QString patientName;
    QString age; // free text, which may hold the sex ("34 years, male")
    QString weight;
    QString visitDate;
    QString diagnosis;
    QString bp; // blood pressure
    QString temperature;
    QString br;        // pulse rate
    QString rr;        // respiratory rate
    QString spo2;      // oxygen saturation
    QString complaint; // chief complaint
    QString parhez;    // diet advice

    const QString &value(Field field) const;
    QString &value(Field field);

    bool operator==(const PrescriptionFields &) const = default;
};

} // namespace kavoru
