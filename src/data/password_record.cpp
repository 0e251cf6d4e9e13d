/*
 * Turns passwords into storable records and checks them again. hashPassword draws a salt, derives
 * a key and writes both with the iteration count into one string; verifyPassword parses that
 * string and derives a key with the same parameters for comparison. The cost travels with each
 * record, so a change of kIterations affects new records while older ones still verify with their
 * own count.
 */
#include "data/password_record.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>

namespace kavoru::password {
namespace {

struct Record {
    int iterations;
    QByteArray salt;
    QByteArray key;
};

std::optional<QByteArray> decodeBase64(const QString &text)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding
                                                                            | QByteArray::AbortOnBase64DecodingErrors);
    // Empty text would decode without an error, so it is refused separately.
    if (!result || text.isEmpty())
        return std::nullopt;
    return result.decoded;
}

std::optional<Record> parseRecord(const QString &stored)
{
    const QStringList fields = stored.split(QLatin1Char('$'));
    if (fields.size() != 4 || fields[0] != QLatin1String(kScheme))
        return std::nullopt;
    // Decimal digits only: no sign, no blanks.
    const QString &count = fields[1];
    // Twelve digits fit a qint64 with room to spare, so the conversion below cannot overflow, and
    // the limit check after it makes the cast to int fit.
    if (count.isEmpty() || count.size() > 12)
        return std::nullopt;
    for (QChar c : count)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const qint64 iterations = count.toLongLong();
    if (iterations <= 0 || iterations > kMaxIterations)
        return std::nullopt;
    const auto salt = decodeBase64(fields[2]);
    const auto key = decodeBase64(fields[3]);
    if (!salt || !key || key->isEmpty() || key->size() > kMaxKeyBytes)
        return std::nullopt;
    return Record{static_cast<int>(iterations), *salt, *key};
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes)
{
    QByteArray key(keyBytes, Qt::Uninitialized);
    const int ok =
        PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), keyBytes, reinterpret_cast<unsigned char *>(key.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("the system's random source failed");
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, kIterations, kKeyBytes);
    // Neither the scheme, the digits nor Base64 contain a $, so the record splits back into
    // exactly four fields: 13, 6, 24 and 44 characters, 90 with the separators.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool isPasswordRecord(const QString &stored)
{
    return parseRecord(stored).has_value();
}

Check verifyPassword(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return {};
    if (const auto record = parseRecord(stored)) {
        // The key is derived at the stored key's length, so both buffers have the same size for
        // CRYPTO_memcmp.
        const QByteArray derived =
            pbkdf2Sha256(password.toUtf8(), record->salt, record->iterations, static_cast<int>(record->key.size()));
        const bool same =
            CRYPTO_memcmp(derived.constData(), record->key.constData(), static_cast<size_t>(derived.size())) == 0;
        return {same, false};
    }
    return {stored == password, true};
}

} // namespace kavoru::password
