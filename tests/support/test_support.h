#pragma once

#include "core/failure.h"
#include "core/prescription_design.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kavoru::test {

// Everything a test touches lives in its own temporary folder: the preferences file, the
// diagnostic log, the Documents folder and the network root of shared folders; server
// passwords go to a credential store in memory (passwordVault()), never the system's. The
// destructor puts the real seams back and drops the server databases made for the test.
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

} // namespace kavoru::test
