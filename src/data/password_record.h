#pragma once

#include <QByteArray>
#include <QString>

namespace kavoru::password {

// A password record: "pbkdf2-sha256$<iterations>$<salt, Base64>$<key, Base64>".
inline constexpr const char *kScheme = "pbkdf2-sha256";
inline constexpr int kIterations = 600000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
// Stored records beyond these are not taken as records: a damaged or hostile clinic file
// must not make one login run for hours.
inline constexpr qint64 kMaxIterations = 10000000;
inline constexpr int kMaxKeyBytes = 64;

// PBKDF2-HMAC-SHA-256 (RFC 8018). Throws std::runtime_error when the library fails.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes);

// A new record with a fresh random salt from the system's CSPRNG.
QString hashPassword(const QString &password);

struct Check {
    bool matches = false;
    bool wasPlainText = false; // the stored value was an old plain-text password
};

// Checks a password against a stored value, a record or an older plain-text value.
// An empty stored value matches nothing. Keys are compared in constant time.
Check verifyPassword(const QString &password, const QString &stored);

// True when `stored` has the form of a record that verifyPassword will derive a key for.
bool isPasswordRecord(const QString &stored);

} // namespace kavoru::password
