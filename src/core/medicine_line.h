#pragma once

#include <QString>
#include <QStringList>

namespace kavoru {

// One medicine of the prescription being written. Every field is text as typed; a design
// that does not use a field leaves it empty.
struct MedicineLine {
    QString name;     // first name: the catalogue's name_1, or as typed (trimmed)
    QString name2;    // second name / brand; not stored with the prescription
    QString category; // name of the medicine's category; not stored either
    QString mg;       // strength, e.g. "500mg"
    QString qty;      // quantity
    QString morning;  // the four dose counts (kept as separate fields by the free layout)
    QString noon;
    QString afternoon;
    QString night;
    QString dose;        // the counts joined by "-": morning-noon-afternoon-night
    QString timing;      // one of kTimingChoices, or empty
    QString instruction; // instruction_text of a usage instruction, or empty

    bool operator==(const MedicineLine &) const = default;
};

// The timing choices in the order they are offered; the first is preselected.
const QStringList &timingChoices();

// The four counts of a dose pattern. The pattern is split at every "-"; when it gives fewer
// than four parts, `defaults` (four parts) are used instead; parts after the fourth are
// ignored.
QStringList splitDose(const QString &dose, const QStringList &defaults);

// "1-0-0-1" from the four counts, in the order morning, noon, afternoon, night.
QString joinDose(const QString &morning, const QString &noon, const QString &afternoon, const QString &night);

} // namespace kavoru
