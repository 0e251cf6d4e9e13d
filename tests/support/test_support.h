#pragma once

#include "core/failure.h"
#include "core/prescription_design.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace kavoru::test {

// Everything a test touches lives in its own temporary folder: the preferences file, the
// diagnostic log (the program's data folder, AppData), the Documents folder, the user's
// profile folder with its Desktop (USERPROFILE, where prescriptions' PDFs go) and the network
// root of shared folders; server passwords go to a credential store in memory
// (passwordVault()), never the system's. The destructor puts the guards back (see
// guardUserFolders) and drops the server databases made for the test.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const;
    QString documentsDir() const { return path(QStringLiteral("Documents")); }
    QString appDataDir() const { return path(QStringLiteral("AppData")); }
    // USERPROFILE: the Desktop of the test's user is profileDir()/Desktop.
    QString profileDir() const { return path(QStringLiteral("profile")); }
    QString desktopDir() const { return path(QStringLiteral("profile/Desktop")); }
    QString networkRoot() const { return path(QStringLiteral("network")); }
    QString preferencesFile() const { return path(QStringLiteral("preferences.ini")); }

    // A server database (its URL) to drop when the environment ends.
    void dropAtEnd(const QString &url) { m_serverDatabases << url; }
    // What the program wrote to the credential store, by URL.
    QHash<QString, QString> storedPasswords() const;

private:
    QTemporaryDir m_dir;
    QStringList m_serverDatabases;
};

// Keeps every test program away from the folders of the user who runs it, on every
// platform. Called before main() in every test program (support/test_guard.cpp) and again
// when a TestEnvironment ends: USERPROFILE is unset, and the Documents and program data
// folders answer with a fatal error, so a test that would write into the real Desktop,
// Documents or AppData fails instead (the Desktop is found through USERPROFILE, or the
// Documents folder without it); the preferences and the log go to a folder of the process's
// own; on Linux XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME point there too, for what Qt
// itself keeps. A TestEnvironment puts its own folders in place of the guards.
void guardUserFolders();
// The folder of the test process that guardUserFolders() sends the preferences and the log to.
QString processFolder();

// A folder in which nobody can write a file or make a folder, on every platform: one of the
// environment's own, closed with the system's means (permissions on Linux, a denying access
// rule on Windows); where those do not stop this process (root; Wine, which keeps no access
// rules) the kernel's /sys, which stops everybody (under Wine "/sys" is on drive Z:, the Linux
// root, where the tests run).
QString unwritableFolder(const TestEnvironment &env);
// Whether `text` ends with the system's own wording of a refused access (no permission, a
// read-only file system or medium).
bool saysAccessDenied(const QString &text);

// A clinic file with a profile row (password stored as a record); returns its path.
QString createClinic(const QString &path, const QString &username, const QString &password,
                     const QString &nameLocal = QStringLiteral("ډاکټر احمد"));

// Writes `bytes` to `path`, creating folders.
void writeFile(const QString &path, const QByteArray &bytes);

// How a message shows a failure, in the active language: the cause's text, then a line
// "Details: " with the engine's text as one left-to-right run.
QString failureText(FailureCause cause, const QString &details);
// The rules of the design numbered `design` (1 to 6), for tests below the design table.
const DesignRules &designRules(int design);
// The fields of a prescription with only the patient's name.
PrescriptionFields patientFields(const QString &name);

// The words of a text, in order or as a set: its runs of letters, marks and digits,
// punctuation and spaces aside (a reader may put a colon or a bracket at the other end of a
// right-to-left word).
QStringList wordList(const QString &text);
QSet<QString> wordsOf(const QString &text);

// The text Poppler's pdftotext reads from the PDF at `path` (a reader other than the program),
// in reading order (-layout when `layout`), pages separated by form feeds; nothing when
// pdftotext is not installed or fails.
std::optional<QString> pdfText(const QString &path, bool layout = false);

} // namespace kavoru::test

// Declares `text`, the text pdftotext reads from the PDF at `path`. Where that reader is not
// installed the test fails; only a Windows build (tests under Wine, which cannot start it)
// skips the rest of the test function.
#ifdef Q_OS_WIN
#define KV_NO_PDF_READER() QSKIP("pdftotext does not run here")
#else
#define KV_NO_PDF_READER() QFAIL("pdftotext (poppler-utils) is needed to read the PDF back")
#endif
#define READ_PDF_TEXT(text, path, layout)                                                                              \
    const std::optional<QString> text##Read = kavoru::test::pdfText(path, layout);                                     \
    if (!text##Read)                                                                                                   \
        KV_NO_PDF_READER();                                                                                            \
    const QString &text = *text##Read
