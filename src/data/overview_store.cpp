/*
 * Fills the dashboard's figures from one connection: the doctor's name and specialty first, then
 * four counts. Results go straight into the caller's object one by one, so an exception leaves the
 * later ones as they were.
 */
#include "data/overview_store.h"

#include "data/database_helper.h"

namespace kavoru {
namespace {
// The placeholder for a missing doctor name: "ډاکټر".
const QString kDoctorFallback = QStringLiteral("\u0689\u0627\u06A9\u067C\u0631");
} // namespace

void OverviewStore::load(const QString &dbPath, Overview &overview)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(dbPath);
    {
        // The first profile is the one with the lowest id; without a profile, the name and
        // specialty are left untouched.
        db::Statement profile = connection.prepare(
            QStringLiteral("SELECT name_local, name_en, specialty_local, specialty_en FROM doctor_profile "
                           "ORDER BY id LIMIT 1"));
        if (profile.step()) {
            overview.hasProfile = true;
            // Only NULL moves on to the next choice; an empty name_local is taken as the name.
            if (!profile.isNull(0))
                overview.doctorName = profile.text(0);
            else if (!profile.isNull(1))
                overview.doctorName = profile.text(1);
            else
                overview.doctorName = kDoctorFallback;
            if (!profile.isNull(2))
                overview.doctorSpecialty = profile.text(2);
            else if (!profile.isNull(3))
                overview.doctorSpecialty = profile.text(3);
        }
    }
    overview.prescriptions = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions"));
    overview.medicines = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM medicines"));
    overview.categories = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM categories"));
    overview.instructions = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM usage_instructions"));
    connection.close();
}

} // namespace kavoru
