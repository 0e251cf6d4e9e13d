// The stored password value of a clinic file is outside input: a damaged or hostile file
// must neither crash the login nor make it derive a key for long.
#include "data/password_record.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kavoru;
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (password::isPasswordRecord(stored)) {
        // A record is only taken with an iteration count the login can afford; derive keys
        // only for cheap ones here to keep the run fast.
        const QStringList parts = stored.split(u'$');
        if (parts.size() != 4 || parts.at(1).toLongLong() > password::kMaxIterations)
            std::abort();
        if (parts.at(1).toLongLong() <= 1000)
            password::verifyPassword(QStringLiteral("secret"), stored);
        return 0;
    }
    // Not a record: compared as an old plain-text password.
    const password::Check check = password::verifyPassword(stored, stored);
    if (!stored.isEmpty() && (!check.matches || !check.wasPlainText))
        std::abort();
    return 0;
}
