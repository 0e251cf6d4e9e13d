// Patients benchmark, on clinic files in a temporary folder (the program's data folder, where
// the copy before the patients goes, is one too):
//   - a clinic of the previous schema with 100,000 prescriptions (30,000 names in Latin and
//     Pashto letters) getting its patients at its first open, the copy first included
//     (goal <= 5 s);
//   - the name box's suggestions, one keystroke's look-up with 100,000 patients, Latin and
//     Pashto letters: the names searched in memory and the listed patients' facts read
//     (goal <= 16 ms); and the names read once when a form opens;
//   - one patient's history with 1,000,000 prescriptions (goal <= 50 ms).
#include "bench_support.h"

#include "core/seams.h"
#include "data/database_helper.h"
#include "data/patient_store.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kavoru;

namespace {

// `count` prescriptions of `names` names ("Patient n" and "ناروغ n" by turns), with a weight.
void addPrescriptions(db::Connection &c, int count, int names, bool linked)
{
    db::Transaction transaction(c);
    db::Statement add = c.prepare(
        linked
            ? QStringLiteral("INSERT INTO prescriptions (patient_name, age, weight, visit_date, diagnosis, patient_id) "
                             "VALUES (?, '30', '70', '2026-01-01', 'Flu', ?)")
            : QStringLiteral("INSERT INTO prescriptions (patient_name, age, weight, visit_date, diagnosis) "
                             "VALUES (?, '30', '70', '2026-01-01', 'Flu')"));
    for (int i = 0; i < count; ++i) {
        const int n = i % names;
        add.bind(1, (n % 2 ? QStringLiteral("ناروغ %1") : QStringLiteral("Patient %1")).arg(n));
        if (linked)
            add.bind(2, qint64(n + 1));
        add.run();
        add.reset();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    seams::setAppDataDir([&dir] { return dir.filePath(QStringLiteral("AppData")); });
    DatabaseHelper::ensureFfiInitialized();

    // The first open of a clinic of the previous schema.
    {
        QVector<double> samples;
        for (int run = 0; run < 3; ++run) {
            const QString path = dir.filePath(QStringLiteral("previous%1.db").arg(run));
            {
                db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenOrCreate);
                for (const QLatin1StringView statement : schema::kCreationStep)
                    c.exec(statement);
                c.exec(QStringLiteral("PRAGMA user_version = 1"));
                addPrescriptions(c, 100000, 30000, false);
            }
            QElapsedTimer timer;
            timer.start();
            db::Connection opened = DatabaseHelper::openClinicDatabase(path);
            samples << timer.nsecsElapsed() / 1e6;
            if (opened.scalar(QStringLiteral("SELECT COUNT(*) FROM patients")) != 30000
                || opened.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions WHERE patient_id IS NULL")) != 0)
                qFatal("the patients were not made one per name");
        }
        bench::report(QStringLiteral("first open of a previous clinic, 100,000 prescriptions (goal <= 5000 ms)"),
                      bench::summarise(samples));
    }

    // Suggestions and histories: 100,000 patients, 1,000,000 prescriptions.
    const QString path = dir.filePath(QStringLiteral("large.db"));
    {
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        db::Transaction transaction(c);
        db::Statement add = c.prepare(
            QStringLiteral("INSERT INTO patients (file_number, name, father_name, birth_year) VALUES (?, ?, ?, ?)"));
        for (int n = 0; n < 100000; ++n) {
            add.bind(1, QString::number(n + 1));
            add.bind(2, (n % 2 ? QStringLiteral("ناروغ %1") : QStringLiteral("Patient %1")).arg(n));
            add.bind(3, (n % 2 ? QStringLiteral("پلار %1") : QStringLiteral("Father %1")).arg(n % 977));
            add.bind(4, qint64(1950 + n % 70));
            add.run();
            add.reset();
        }
        transaction.commit();
        addPrescriptions(c, 1000000, 100000, true);
    }
    const QStringList typed{QStringLiteral("P"),         QStringLiteral("Pa"),  QStringLiteral("Pati"),
                            QStringLiteral("Patient 4"), QStringLiteral("ن"),   QStringLiteral("ناروغ"),
                            QStringLiteral("ناروغ 7"),   QStringLiteral("Fath")};
    PatientIndex index;
    const bench::Timing load = bench::measure([&] { index = PatientStore::loadIndex(path); }, 5, 1);
    bench::report(QStringLiteral("the names' index read when a form opens, 100,000 patients (in the background)"),
                  load);
    // A keystroke: the names searched in memory, then the facts of the eight listed read.
    for (const QString &text : typed) {
        const bench::Timing timing = bench::measure(
            [&] {
                if (PatientStore::summaries(path, index.match(text, 8)).isEmpty())
                    qFatal("no suggestion");
            },
            30, 3);
        bench::report(QStringLiteral("suggestions for \"%1\", 100,000 patients (goal <= 16 ms)").arg(text), timing);
    }
    {
        int next = 0;
        const bench::Timing timing = bench::measure(
            [&] {
                const QList<PrescriptionListRow> rows = PatientStore::history(path, 1 + (next++ * 7919) % 100000);
                if (rows.size() != 10)
                    qFatal("a patient's history is not its ten prescriptions");
            },
            50, 3);
        bench::report(QStringLiteral("a patient's history, 1,000,000 prescriptions (goal <= 50 ms)"), timing);
    }
    return 0;
}
