#include "support/test_support.h"

#include "core/log.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "core/server_address.h"
#include "data/database_helper.h"
#include "data/pg_connection.h"
#include "data/server_credentials.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#include <aclapi.h>
#endif

namespace kavoru::test {

namespace {

// The credential store of the tests: a table in memory.
class MemoryVault final : public db::PasswordVault
{
public:
    bool isAvailable() const override { return true; }
    void checkWorks(QObject *context, std::function<void(bool)> done) override
    {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
    }
    void read(const QString &url, QObject *context, std::function<void(std::optional<QString>)> done) override
    {
        const auto it = passwords.constFind(withoutPassword(url));
        std::optional<QString> found;
        if (it != passwords.cend())
            found = *it;
        QMetaObject::invokeMethod(
            context, [done = std::move(done), found] { done(found); }, Qt::QueuedConnection);
    }
    void write(const QString &url, const QString &password) override
    {
        passwords.insert(withoutPassword(url), password);
    }
    void remove(const QString &url) override { passwords.remove(withoutPassword(url)); }

    QHash<QString, QString> passwords;
};

[[noreturn]] void reachedRealFolder(const char *folder)
{
    qFatal("A test reached the user's own %s folder; a test keeps to the folders of its "
           "TestEnvironment.",
           folder);
}

} // namespace

QString processFolder()
{
    // Removed when the process ends.
    static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("kavoru-test-XXXXXX")));
    if (!dir.isValid())
        qFatal("no temporary folder for the test process: %s", qPrintable(dir.errorString()));
    return dir.path();
}

void guardUserFolders()
{
    const QString own = processFolder();
#ifndef Q_OS_WIN
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QString folder = QDir(own).filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
#endif
    qunsetenv("USERPROFILE");
    seams::setDocumentsDir([]() -> QString { reachedRealFolder("Documents (or Desktop)"); });
    seams::setAppDataDir([]() -> QString { reachedRealFolder("program data (AppData)"); });
    prefs::useFile(QDir(own).filePath(QStringLiteral("preferences.ini")));
    diagnostics::setLogFilePath(QDir(own).filePath(QStringLiteral("kavoru.log")));
}

QHash<QString, QString> TestEnvironment::storedPasswords() const
{
    return static_cast<MemoryVault &>(db::passwordVault()).passwords;
}

TestEnvironment::TestEnvironment()
{
    db::setPasswordVault(std::make_unique<MemoryVault>());
    m_dir.setAutoRemove(true);
    QDir(root()).mkpath(QStringLiteral("Documents"));
    QDir(root()).mkpath(QStringLiteral("AppData"));
    QDir(root()).mkpath(QStringLiteral("profile/Desktop"));
    QDir(root()).mkpath(QStringLiteral("network"));
    prefs::useFile(preferencesFile());
    diagnostics::setLogFilePath(path(QStringLiteral("kavoru.log")));
    diagnostics::clearRecentLines();
    const QString docs = documentsDir();
    seams::setDocumentsDir([docs] { return docs; });
    const QString appData = appDataDir();
    seams::setAppDataDir([appData] { return appData; });
    qputenv("USERPROFILE", QFile::encodeName(QDir::toNativeSeparators(profileDir())));
    seams::setNetworkRoot(networkRoot());
    // No test starts the desktop's viewer or file manager.
    seams::setOpenUrl([](const QUrl &) { return false; });
}

TestEnvironment::~TestEnvironment()
{
    if (!m_serverDatabases.isEmpty()) {
        try {
            db::Connection admin =
                db::Connection::open(qEnvironmentVariable("KAVORU_TEST_PG_URL"), db::Connection::Mode::OpenExisting);
            for (const QString &url : std::as_const(m_serverDatabases)) {
                db::closeIdleServerConnections(url);
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                               .arg(ServerAddress::fromUrl(url)->database));
            }
        } catch (const DbError &e) {
            qWarning("a test database was not dropped: %s", qPrintable(e.message()));
        }
    }
    db::setPasswordVault(std::make_unique<MemoryVault>());
    seams::setNetworkRoot({});
    seams::setNow({});
    seams::setNetworkAddresses({});
    seams::setOpenUrl([](const QUrl &) { return false; });
    // Leave no store pointing into the folder that is about to go.
    guardUserFolders();
    prefs::clearAll();
}

QString TestEnvironment::path(const QString &relative) const
{
    return QDir(root()).filePath(relative);
}

namespace {

#ifdef Q_OS_WIN
// Denies everybody the adding of files and folders to `folder`.
void denyWrites(const QString &folder)
{
    EXPLICIT_ACCESSW deny{};
    deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA | FILE_APPEND_DATA;
    deny.grfAccessMode = DENY_ACCESS;
    deny.grfInheritance = NO_INHERITANCE;
    deny.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    deny.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    wchar_t everyone[] = L"EVERYONE";
    deny.Trustee.ptstrName = everyone;
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &deny, nullptr, &acl) != ERROR_SUCCESS)
        return;
    std::wstring name = QDir::toNativeSeparators(folder).toStdWString();
    SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
}
#endif

} // namespace

QString unwritableFolder(const TestEnvironment &env)
{
    const QString folder = env.path(QStringLiteral("read-only"));
    QDir().mkpath(folder);
#ifdef Q_OS_WIN
    denyWrites(folder);
#else
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
#endif
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly) && !QDir(folder).mkdir(QStringLiteral("probe-folder")))
        return folder;
    probe.close();
    probe.remove();
    return QStringLiteral("/sys");
}

bool saysAccessDenied(const QString &text)
{
    QStringList wordings;
    for (int code : {EACCES, EPERM, EROFS}) {
        wordings << QString::fromLocal8Bit(std::strerror(code))
                 << QString::fromStdString(std::generic_category().message(code));
    }
#ifdef Q_OS_WIN
    for (int code : {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT}) {
        wordings << qt_error_string(code) << QString::fromStdString(std::system_category().message(code));
    }
#endif
    const QString said = text.trimmed();
    for (const QString &wording : std::as_const(wordings))
        if (!wording.trimmed().isEmpty() && said.endsWith(wording.trimmed()))
            return true;
    return false;
}

QString createClinic(const QString &path, const QString &username, const QString &password, const QString &nameLocal)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(path);
    db::Statement insert = connection.prepare(
        QStringLiteral("INSERT INTO doctor_profile (username, password, name_en, name_local, specialty_en, "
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
    // The tests' own table of which text names which cause.
    static const QHash<FailureCause, const char *> keys = {
        {FailureCause::Unexpected, "error_cause_unexpected"},
        {FailureCause::Busy, "error_cause_busy"},
        {FailureCause::ReadOnly, "error_cause_read_only"},
        {FailureCause::DiskFull, "error_cause_disk_full"},
        {FailureCause::Damaged, "error_cause_damaged"},
        {FailureCause::NotAClinic, "error_cause_not_a_clinic"},
        {FailureCause::MissingColumn, "error_cause_missing_column"},
        {FailureCause::CannotOpen, "error_cause_cannot_open"},
        {FailureCause::ServerUnreachable, "error_cause_server_unreachable"},
        {FailureCause::AccessDenied, "error_cause_access_denied"},
        {FailureCause::NotFound, "error_cause_not_found"},
        {FailureCause::FileAccess, "error_cause_file_access"},
        {FailureCause::FileFormat, "error_cause_file_format"},
        {FailureCause::EmptyFile, "error_cause_empty_file"},
        {FailureCause::KeptReadOnly, "error_cause_kept_read_only"},
        {FailureCause::DatabaseMissing, "error_cause_database_missing"},
        {FailureCause::WrongEncoding, "error_cause_wrong_encoding"},
        {FailureCause::TlsUnavailable, "error_cause_tls_unavailable"},
        {FailureCause::CertificateUntrusted, "error_cause_certificate_untrusted"},
        {FailureCause::CertificateChanged, "error_cause_certificate_changed"},
        {FailureCause::ServerShuttingDown, "error_cause_server_shutting_down"},
    };
    const char *key = keys.value(cause);
    if (!key)
        qFatal("failureText: no text for cause %d", int(cause));
    return i18n::tr(key) + QStringLiteral("\n") + i18n::tr("error_details") + QStringLiteral(": \u2066") + details
           + QStringLiteral("\u2069");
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

PrescriptionFields patientFields(const QString &name)
{
    PrescriptionFields fields;
    fields.patientName = name;
    return fields;
}

std::optional<QString> pdfText(const QString &path, bool layout)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess reader;
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        arguments << QStringLiteral("-layout");
    reader.start(program, arguments << path << QStringLiteral("-"));
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(reader.readAllStandardOutput());
}

QStringList wordList(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+"));
    QStringList words;
    for (auto match = word.globalMatch(text); match.hasNext();)
        words << match.next().captured();
    return words;
}

QSet<QString> wordsOf(const QString &text)
{
    const QStringList words = wordList(text);
    return QSet<QString>(words.cbegin(), words.cend());
}

} // namespace kavoru::test
