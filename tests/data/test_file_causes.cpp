// What a clinic file says when the computer refuses it in the middle of the work: a folder
// made read-only after the clinic was opened, and a disk that fills during an import. Each is
// named as such, not as a missing file or a fault of the program, and nothing half-done stays.
#include "core/csv_files.h"
#include "core/translations.h"
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/medicines_csv.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace kavoru;

namespace {

qint64 medicines(const QString &db)
{
    return DatabaseHelper::openDatabase(db).scalar(QStringLiteral("SELECT COUNT(*) FROM medicines"));
}

#ifdef Q_OS_LINUX
// Files this process writes may not grow past `bytes` while it lives (as on a disk that is
// full); the old limit comes back at its end.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN); // a write past it fails instead of killing
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
};
#endif

} // namespace

class TestFileCauses : public QObject
{
    Q_OBJECT

private slots:
    // A disk that fills during a long import: the import fails as a full disk, in the user's
    // language, and stores none of its rows.
    void aDiskThatFillsDuringAnImport()
    {
#ifndef Q_OS_LINUX
        QSKIP("the file size limit that plays a full disk is Linux's");
#else
        test::TestEnvironment env;
        const QString db =
            test::createClinic(env.path(QStringLiteral("clinic.db")), QStringLiteral("doctor"), QStringLiteral("pw"));
        QByteArray csv = "name_1,name_2,category_name\n";
        for (int i = 0; i < 100000; ++i)
            csv += "Medicine " + QByteArray::number(i) + ",Brand " + QByteArray::number(i) + ",Category "
                   + QByteArray::number(i % 50) + "\n";
        const QString file = env.path(QStringLiteral("medicines.csv"));
        test::writeFile(file, csv);
        i18n::setLanguage(QStringLiteral("fa"), false);
        ImportOutcome outcome;
        {
            const FileSizeLimit full(static_cast<rlim_t>(QFileInfo(db).size() + 256 * 1024));
            outcome = catalogue::importMedicinesCsv(db, file);
        }
        QCOMPARE(int(outcome.kind), int(ImportOutcome::Kind::Failed));
        QCOMPARE(outcome.failure.cause, FailureCause::DiskFull);
        QCOMPARE(outcome.imported, 0);
        QCOMPARE(outcome.failure.message(),
                 i18n::loadTexts(QStringLiteral("fa")).value(QStringLiteral("error_cause_disk_full")));
        i18n::setLanguage(QStringLiteral("en"), false);
        QCOMPARE(medicines(db), 0);
        // With room again, the same file imports whole.
        const ImportOutcome again = catalogue::importMedicinesCsv(db, file);
        QCOMPARE(int(again.kind), int(ImportOutcome::Kind::Imported));
        QCOMPARE(again.imported, 100000);
#endif
    }

    // The clinic's folder is made read-only while the clinic is open: a save fails as a folder
    // that may not be written, not as a file that cannot be found, and stores nothing.
    void aFolderMadeReadOnlyInMidSession()
    {
#ifndef Q_OS_UNIX
        QSKIP("folder permissions as Unix keeps them");
#else
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        test::TestEnvironment env;
        const QString folder = env.path(QStringLiteral("share"));
        const QString db =
            test::createClinic(folder + QStringLiteral("/clinic.db"), QStringLiteral("doctor"), QStringLiteral("pw"));
        CatalogueStore::addCategory(db, QStringLiteral("before"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const std::optional<Failure> failure =
            failureOf([&] { CatalogueStore::addCategory(db, QStringLiteral("after")); });
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(failure);
        QCOMPARE(failure->cause, FailureCause::ReadOnly);
        QCOMPARE(CatalogueStore::loadCategories(db).size(), 1);
#endif
    }
};

QTEST_GUILESS_MAIN(TestFileCauses)
#include "test_file_causes.moc"
