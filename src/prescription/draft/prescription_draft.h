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

    // A patient's name or a medicine line: something worth saving.
    bool isEmpty() const { return m_fields.patientName.isEmpty() && m_lines.isEmpty(); }

signals:
    void fieldChanged(kavoru::Field field, const QString &value);
    void linesChanged();
    void headerChanged();
    void catalogueChanged();
    void lockedChanged(bool locked);

private:
    PrescriptionFields m_fields;
    QList<MedicineLine> m_lines;
    HeaderValues m_header;
    bool m_hasClinicHeader = false;
    Catalogue m_catalogue;
    bool m_locked = false;
};

} // namespace kavoru::ui
