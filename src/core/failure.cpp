/*
 * Carries failures from where they happen to the log and to the user. The exception being handled
 * becomes a Failure in currentFailure(), which failureOf() wraps around a piece of work; from
 * there it travels as a plain value. The user's text is built from the cause, through
 * failureMessageKey() and the translations, while the engine's own details are appended for a
 * dialog or written to the log.
 */
#include "core/failure.h"

#include "core/log.h"
#include "core/translations.h"

#include <QDir>

namespace kavoru {

// what() gets a UTF-8 copy, so a handler that knows just std::exception can still show the text;
// currentFailure() reads the QString instead.
DbError::DbError(const QString &message, FailureCause cause, int code)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_cause(cause)
    , m_code(code)
{ }

const char *failureMessageKey(FailureCause cause)
{
    switch (cause) {
    case FailureCause::Busy:
        return KV_TR_KEY("error_cause_busy");
    case FailureCause::ReadOnly:
        return KV_TR_KEY("error_cause_read_only");
    case FailureCause::DiskFull:
        return KV_TR_KEY("error_cause_disk_full");
    case FailureCause::Damaged:
        return KV_TR_KEY("error_cause_damaged");
    case FailureCause::NotAClinic:
        return KV_TR_KEY("error_cause_not_a_clinic");
    case FailureCause::MissingColumn:
        return KV_TR_KEY("error_cause_missing_column");
    case FailureCause::CannotOpen:
        return KV_TR_KEY("error_cause_cannot_open");
    case FailureCause::ServerUnreachable:
        return KV_TR_KEY("error_cause_server_unreachable");
    case FailureCause::AccessDenied:
        return KV_TR_KEY("error_cause_access_denied");
    case FailureCause::NotFound:
        return KV_TR_KEY("error_cause_not_found");
    case FailureCause::FileAccess:
        return KV_TR_KEY("error_cause_file_access");
    case FailureCause::FileFormat:
        return KV_TR_KEY("error_cause_file_format");
    case FailureCause::EmptyFile:
        return KV_TR_KEY("error_cause_empty_file");
    case FailureCause::KeptReadOnly:
        return KV_TR_KEY("error_cause_kept_read_only");
    case FailureCause::NewerSchema:
        return KV_TR_KEY("error_cause_newer_schema");
    case FailureCause::DatabaseMissing:
        return KV_TR_KEY("error_cause_database_missing");
    case FailureCause::WrongEncoding:
        return KV_TR_KEY("error_cause_wrong_encoding");
    case FailureCause::TlsUnavailable:
        return KV_TR_KEY("error_cause_tls_unavailable");
    case FailureCause::CertificateUntrusted:
        return KV_TR_KEY("error_cause_certificate_untrusted");
    case FailureCause::CertificateChanged:
        return KV_TR_KEY("error_cause_certificate_changed");
    case FailureCause::ServerShuttingDown:
        return KV_TR_KEY("error_cause_server_shutting_down");
    // This cause, and a value outside the enumeration, end at the key after the switch. Without a
    // default label a compiler can warn about a cause that has no case.
    case FailureCause::Unexpected:
        break;
    }
    return KV_TR_KEY("error_cause_unexpected");
}

QString pathInSentence(const QString &path)
{
    return i18n::isolateLeftToRight(QDir::toNativeSeparators(path));
}

QString damagedClinicMessage(const QString &newestBackup)
{
    const QString backup = newestBackup.isEmpty()
                               ? i18n::tr("clinic_damaged_no_backup")
                               : i18n::tr("clinic_damaged_backup_at").arg(pathInSentence(newestBackup));
    return i18n::tr("clinic_damaged_msg") + QLatin1Char('\n') + backup;
}

QString Failure::message() const
{
    return i18n::tr(failureMessageKey(cause));
}

QString Failure::messageWithDetails() const
{
    if (details.isEmpty())
        return message();
    // The details are the engine's English text (often with a path): one left-to-right run
    // inside a right-to-left message.
    return message() + QLatin1Char('\n') + i18n::tr("error_details") + QStringLiteral(": ")
           + i18n::isolateLeftToRight(details);
}

void logFailure(const QString &prefix, const Failure &failure)
{
    // The key stands in for missing details rather than message(), so the log does not depend on
    // the user's language.
    diagnostics::logError(prefix, failure.details.isEmpty() ? QString::fromLatin1(failureMessageKey(failure.cause))
                                                            : failure.details);
}

Failure currentFailure()
{
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type;
        // with none being handled, std::terminate is called. DbError must come before
        // std::exception, its base, or its cause would be lost as Unexpected.
        throw;
    } catch (const DbError &e) {
        return {e.cause(), e.message()};
    } catch (const std::bad_alloc &) {
        return {FailureCause::Unexpected, QStringLiteral("out of memory")};
    } catch (const std::exception &e) {
        return {FailureCause::Unexpected, QString::fromUtf8(e.what())};
    } catch (...) {
        return {FailureCause::Unexpected, QStringLiteral("unknown exception")};
    }
}

std::optional<Failure> failureOf(const std::function<void()> &work)
{
    try {
        work();
        return std::nullopt;
    } catch (...) {
        // Called while the exception is still being handled, which currentFailure() needs for its
        // rethrow.
        return currentFailure();
    }
}

} // namespace kavoru
