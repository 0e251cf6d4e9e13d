/*
 * Ties each Field to its stored name and its PrescriptionFields member through one constant table.
 * Lookups by Field index the table directly, while lookups by name scan it.
 */
#include "core/prescription_fields.h"

#include <array>

namespace kavoru {
namespace {

struct Named {
    Field field;
    const char *name;
    // A pointer to member, so one row serves any PrescriptionFields object.
    QString PrescriptionFields::*member;
};

constexpr std::array<Named, 12> kFields{{
    {Field::PatientName, "patient_name", &PrescriptionFields::patientName},
    {Field::Age, "age", &PrescriptionFields::age},
    {Field::Weight, "weight", &PrescriptionFields::weight},
    {Field::VisitDate, "visit_date", &PrescriptionFields::visitDate},
    {Field::Diagnosis, "diagnosis", &PrescriptionFields::diagnosis},
    {Field::Bp, "bp", &PrescriptionFields::bp},
    {Field::Temperature, "temperature", &PrescriptionFields::temperature},
    {Field::Br, "br", &PrescriptionFields::br},
    {Field::Rr, "rr", &PrescriptionFields::rr},
    {Field::Spo2, "spo2", &PrescriptionFields::spo2},
    {Field::Complaint, "complaint", &PrescriptionFields::complaint},
    {Field::Parhez, "parhez", &PrescriptionFields::parhez},
}};

// Runs at compile time: a row out of place stops the build instead of making named() return
// another field's row. A new Field needs its row at the position of its value.
constexpr bool inEnumerationOrder()
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (static_cast<std::size_t>(kFields[i].field) != i)
            return false;
    return true;
}
static_assert(inEnumerationOrder(), "kFields is indexed by Field");

// The index is not checked, so `field` must have a row in the table.
const Named &named(Field field)
{
    return kFields[static_cast<std::size_t>(field)];
}

} // namespace

const QList<Field> &allFields()
{
    static const QList<Field> fields = [] {
        QList<Field> all;
        for (const Named &n : kFields)
            all << n.field;
        return all;
    }();
    return fields;
}

QString fieldName(Field field)
{
    return QString::fromLatin1(named(field).name);
}

// The match is exact, case included; an unknown name gives nullopt.
std::optional<Field> fieldNamed(const QString &name)
{
    for (const Named &n : kFields)
        if (name == QLatin1String(n.name))
            return n.field;
    return std::nullopt;
}

const QString &PrescriptionFields::value(Field field) const
{
    return this->*named(field).member;
}

// The reference points into this object, so assigning to it changes the field itself.
QString &PrescriptionFields::value(Field field)
{
    return this->*named(field).member;
}

} // namespace kavoru
