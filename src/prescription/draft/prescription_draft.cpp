#include "prescription/draft/prescription_draft.h"

namespace kavoru::ui {

PrescriptionDraft::PrescriptionDraft(const HeaderValues &sampleHeader, QObject *parent)
    : QObject(parent)
    , m_header(sampleHeader)
{
    setObjectName(QStringLiteral("prescriptionDraft"));
}

void PrescriptionDraft::setField(Field field, const QString &value)
{
    QString &current = m_fields.value(field);
    if (current == value)
        return;
    current = value;
    emit fieldChanged(field, value);
}

void PrescriptionDraft::setFields(const PrescriptionFields &fields, const QList<Field> &which)
{
    for (Field field : which)
        setField(field, fields.value(field));
}

void PrescriptionDraft::addLine(const MedicineLine &line)
{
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
