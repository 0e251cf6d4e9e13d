#pragma once

#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kavoru {

// Why an operation failed, as far as the user can act on it. The data layer sorts its
// engine's codes into these; everything above it reads only the cause.
enum class FailureCause {
    Unexpected,           // none of the below: a fault of the program or an unknown condition
    Busy,                 // another computer holds the clinic file (or the rows) too long
    ReadOnly,             // the file or its folder may not be written
    DiskFull,             // no room left on the disk or share
    Damaged,              // the file is damaged or is not a database at all
    NotAClinic,           // a readable database that is not a clinic of this program
    MissingColumn,        // a clinic whose tables lack what this program needs
    CannotOpen,           // the file or folder is missing or cannot be reached
    ServerUnreachable,    // the clinic server does not answer or the connection was lost
    AccessDenied,         // the clinic server refused the database user, password or right
    NotFound,             // the row being changed no longer exists
    FileAccess,           // another file (a CSV, a PDF, its folder) cannot be read or written
    FileFormat,           // a file to import is not in the form the program reads
    EmptyFile,            // an empty (0-byte) file where a clinic file was expected
    KeptReadOnly,         // the clinic is damaged and kept read-only until it is restored
    DatabaseMissing,      // the clinic server has no database of the name given
    WrongEncoding,        // the server database does not keep text as UTF-8
    TlsUnavailable,       // an encrypted connection was required and the server offers none
    CertificateUntrusted, // the server's certificate fails the check chosen for it
    CertificateChanged,   // the server's certificate is not the one trusted before for it
    ServerShuttingDown,   // the server is shutting down or starting up (and stayed so)
    NewerSchema,          // the clinic was made by a newer program and is only read
};

// A failed database or file operation. message() is the engine's (or system's) own text,
// for the diagnostic log and a details line; code() the engine's own code (0 when the
// failure is not the engine's). Thrown by the data layer.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, FailureCause cause = FailureCause::Unexpected, int code = 0);
    QString message() const { return m_message; }
    FailureCause cause() const { return m_cause; }
    int code() const { return m_code; }
    // True when another connection held the file or the rows: the same work may succeed
    // when tried again.
    bool isBusy() const { return m_cause == FailureCause::Busy; }

private:
    QString m_message;
    FailureCause m_cause = FailureCause::Unexpected;
    int m_code = 0;
};

// A failure as a value, on its way from the thread that met it to the user.
struct Failure {
    FailureCause cause = FailureCause::Unexpected;
    QString details; // the engine's or system's own text (English); for the log

    // The user's text in the active language: what went wrong and what to do.
    QString message() const;
    // The user's text followed by a line with the details, for a message dialog. A screen
    // puts its own translated context in front ("error_prefix" and ": ", ...).
    QString messageWithDetails() const;
};

// Writes the failure to the diagnostic log as one line: the screen's fixed English `prefix`
// followed by the details (the cause's key when there are none).
void logFailure(const QString &prefix, const Failure &failure);

// The exception being handled; call it inside a catch block only.
Failure currentFailure();
// Runs `work`: nothing when it ends normally, its failure when it throws.
std::optional<Failure> failureOf(const std::function<void()> &work);

// The translation key of each cause's message.
const char *failureMessageKey(FailureCause cause);

// The message for a damaged clinic file in the active language: what happened and how to
// restore it, then the newest backup copy (its path as one left-to-right run) or that there
// is none.
QString damagedClinicMessage(const QString &newestBackup);

// A path inside a sentence in the active language: native separators, one left-to-right run.
QString pathInSentence(const QString &path);

} // namespace kavoru

Q_DECLARE_METATYPE(kavoru::Failure)
