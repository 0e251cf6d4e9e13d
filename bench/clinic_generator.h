#pragma once

#include <QString>

namespace kavoru::bench {

struct ClinicSize {
    int categories;
    int medicines;
    int instructions;
    int prescriptions; // each with 1 to 5 medicine lines
};

// The amounts make_clinic writes for a given N.
ClinicSize clinicSizeFor(int n);

// Creates (or extends) the clinic at `path` -- a clinic file, or a database on a clinic server
// given as "postgresql://user:password@host:port/database" -- with a profile row for
// `username` and `password` and generated master data and prescriptions in English, Pashto and
// Dari. Deterministic for the same arguments. Throws DbError.
void generateClinic(const QString &path, const QString &username, const QString &password, const ClinicSize &size);

} // namespace kavoru::bench
