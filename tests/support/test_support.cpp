#include "support/test_support.h"

#include "core/log.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/database_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavoru::test {

TestEnvironment::TestEnvironment()
{
    m_dir.setAutoRemove(true);
    QDir(root()).mkpath(QStringLiteral("Documents"));
    QDir(root()).mkpath(QStringLiteral("network"));
    prefs::useFile(preferencesFile());
    diagnostics::setLogFilePath(path(QStringLiteral("kavoru.log")));
    diagnostics::clearRecentLines();
    const QString docs = documentsDir();
    seams::setDocumentsDir([docs] { return docs; });
    seams::setNetworkRoot(networkRoot());
    // No test starts the desktop's viewer or file manager.
    seams::setOpenUrl([](const QUrl &) { return false; });
}

TestEnvironment::~TestEnvironment()
{
    seams::setDocumentsDir({});
    seams::setNetworkRoot({});
    seams::setNow({});
    seams::setNetworkAddresses({});
    seams::setOpenUrl([](const QUrl &) { return false; });
    // Leave no store pointing into the folder that is about to go.
    prefs::useFile(QDir::temp().filePath(QStringLiteral("kavoru-test-preferences-%1.ini")
                                             .arg(QCoreApplication::applicationPid())));
    prefs::clearAll();
    diagnostics::setLogFilePath({});
}

QString TestEnvironment::path(const QString &relative) const
{
    return QDir(root()).filePath(relative);
}

QString createClinic(const QString &path, const QString &username, const QString &password,
                     const QString &nameLocal)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(path);
    db::Statement insert = connection.prepare(QStringLiteral(
        "INSERT INTO doctor_profile (username, password, name_en, name_local, specialty_en, "
        "specialty_local, phone, address_local) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(1, username)
        .bind(2, DatabaseHelper::hashPassword(password))
        .bind(3, QStringLiteral("Dr. Ahmad"))
        .bind(4, nameLocal)
        .bind(5, QStringLiteral("General Physician"))
        .bind(6, QStringLiteral("عمومي ډاکټر"))
        .bind(7, QStringLiteral("0700 000 000"))
        .bind(8, QStringLiteral("کابل"));
    insert.run();
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

QString failureText(FailureCause cause, const QString &details)
{
    return i18n::tr(failureMessageKey(cause)) + QStringLiteral("\n") + i18n::tr("error_details")
           + QStringLiteral(": \u2066") + details + QStringLiteral("\u2069");
}

const DesignRules &designRules(int design)
{
    switch (design) {
    case 1:
        return designOneRules();
    case 2:
        return designTwoRules();
    case 3:
        return designThreeRules();
    case 4:
        return designFourRules();
    case 5:
        return designFiveRules();
    case 6:
        return designSixRules();
    }
    qFatal("no rules for design %d", design);
}

} // namespace kavoru::test
