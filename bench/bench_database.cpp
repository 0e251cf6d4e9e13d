// Login and open benchmarks on a local clinic file.
//   verifyLogin against a bare PBKDF2 of the same count (goal: ratio <= 1.1)
//   openClinicDatabase of an existing file (goal: median <= 2 ms)
#include "bench_support.h"
#include "clinic_generator.h"

#include "data/database_helper.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kavoru;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(path, QStringLiteral("doctor"), QStringLiteral("pass word"), bench::clinicSizeFor(2000));

    const bench::Timing open = bench::measure([&] { DatabaseHelper::openClinicDatabase(path); }, 200, 5);
    bench::report(QStringLiteral("openClinicDatabase (existing file)"), open);

    // The two are measured in alternation so that a busy machine slows both alike.
    const QByteArray salt(16, 'x');
    bool ok = true;
    QVector<double> bare;
    QVector<double> logins;
    for (int i = 0; i < 11; ++i) {
        bare.append(
            bench::measure(
                [&] { password::pbkdf2Sha256("pass word", salt, password::kIterations, password::kKeyBytes); }, 1, 0)
                .medianMs);
        logins.append(
            bench::measure(
                [&] {
                    ok = ok && DatabaseHelper::verifyLogin(path, QStringLiteral("doctor"), QStringLiteral("pass word"));
                },
                1, 0)
                .medianMs);
    }
    std::sort(bare.begin(), bare.end());
    std::sort(logins.begin(), logins.end());
    const bench::Timing pbkdf2{bare[5], bare.front(), bare.back(), 11};
    const bench::Timing login{logins[5], logins.front(), logins.back(), 11};
    bench::report(QStringLiteral("PBKDF2-HMAC-SHA256, 600000 iterations"), pbkdf2);
    bench::report(QStringLiteral("verifyLogin"), login);
    if (!ok) {
        std::fprintf(stderr, "verifyLogin failed\n");
        return 1;
    }
    std::printf("verifyLogin / PBKDF2 ratio: %.3f (goal <= 1.1)\n", login.medianMs / pbkdf2.medianMs);
    std::printf("openClinicDatabase median: %.3f ms (goal <= 2 ms)\n", open.medianMs);
    return 0;
}
