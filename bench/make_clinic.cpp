// make_clinic PATH USER PASSWORD [N]
// Creates a clinic file with a profile row and N generated medicines and prescriptions (and
// categories and usage instructions in proportion), for demos and benchmarks. PATH may be a
// clinic server's database instead, "postgresql://user:password@host:port/database": the
// database must exist; it is filled the same way.
#include "clinic_generator.h"

#include "core/server_address.h"
#include "data/connection.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.size() > 5) {
        std::fprintf(stderr, "usage: make_clinic PATH USER PASSWORD [N]\n"
                             "  PATH: a clinic file, or postgresql://user[:password]@host:port/database\n"
                             "        (without the password in the URL, libpq takes PGPASSWORD or ~/.pgpass)\n");
        return 2;
    }
    bool ok = true;
    const int n = args.size() == 5 ? args[4].toInt(&ok) : 100;
    if (!ok || n < 0) {
        std::fprintf(stderr, "N must be a whole number of 0 or more\n");
        return 2;
    }
    try {
        const kavoru::bench::ClinicSize size = kavoru::bench::clinicSizeFor(n);
        kavoru::bench::generateClinic(args[1], args[2], args[3], size);
        std::printf("%s: %d categories, %d medicines, %d usage instructions, %d prescriptions\n",
                    qPrintable(kavoru::withoutPassword(args[1])), size.categories, size.medicines, size.instructions,
                    size.prescriptions);
    } catch (const kavoru::DbError &e) {
        std::fprintf(stderr, "make_clinic: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
