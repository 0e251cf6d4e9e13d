#pragma once

#include <QString>

#include <optional>

namespace kavoru {

// What the dashboard's overview shows of a clinic file. A count stays unset when the load
// failed before it was read.
struct Overview {
    bool hasProfile = false;
    QString doctorName;      // name_local, else name_en, else "ډاکټر"
    QString doctorSpecialty; // specialty_local, else specialty_en, else empty
    std::optional<qint64> prescriptions;
    std::optional<qint64> medicines;
    std::optional<qint64> categories;
    std::optional<qint64> instructions;
};

// The dashboard's read of a clinic file: the first profile's name and specialty and the row
// counts of the four lists.
class OverviewStore
{
public:
    OverviewStore() = delete;

    // Opens the clinic file at `dbPath` (creating what is missing, as a login does) and fills
    // `overview` in the order of its members. Throws DbError; what was read before the
    // failure stays in `overview`. Call it off the UI thread.
    static void load(const QString &dbPath, Overview &overview);
};

} // namespace kavoru
