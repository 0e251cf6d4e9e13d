#include "core/server_address.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace kavoru {

bool ServerAddress::requiresTls() const
{
    return pinsCertificate || tlsMode == QLatin1String("require") || tlsMode == QLatin1String("verify-ca")
           || tlsMode == QLatin1String("verify-full");
}

bool ServerAddress::checksCertificate() const
{
    return pinsCertificate || tlsMode == QLatin1String("verify-ca") || tlsMode == QLatin1String("verify-full");
}

bool ServerAddress::checksWithSystemAuthorities() const
{
    return !pinsCertificate && checksCertificate() && rootCertificate == QLatin1String("system");
}

QString ServerAddress::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    if (pinsCertificate) {
        query.addQueryItem(QStringLiteral("sslmode"), QStringLiteral("require"));
        query.addQueryItem(QStringLiteral("certificate"), QStringLiteral("pinned"));
    } else {
        if (tlsMode != QLatin1String("prefer") && !tlsMode.isEmpty())
            query.addQueryItem(QStringLiteral("sslmode"), tlsMode);
        if (!rootCertificate.isEmpty())
            query.addQueryItem(QStringLiteral("sslrootcert"),
                               QString::fromUtf8(QUrl::toPercentEncoding(rootCertificate)));
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString ServerAddress::displayName() const
{
    return database + QStringLiteral(" @ ") + host;
}

bool ServerAddress::isComplete() const
{
    return !host.isEmpty() && !database.isEmpty() && !user.isEmpty() && port > 0 && port < 65536;
}

std::optional<ServerAddress> ServerAddress::fromUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        return std::nullopt;
    ServerAddress address;
    address.host = url.host();
    address.port = url.port(kDefaultPort);
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    address.user = url.userName(QUrl::FullyDecoded);
    address.password = url.password(QUrl::FullyDecoded);
    const QUrlQuery query(url);
    const QString mode = query.queryItemValue(QStringLiteral("sslmode"), QUrl::FullyDecoded);
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!mode.isEmpty()) {
        if (!modes.contains(mode))
            return std::nullopt;
        address.tlsMode = mode;
    }
    address.rootCertificate = query.queryItemValue(QStringLiteral("sslrootcert"), QUrl::FullyDecoded);
    const QString certificate = query.queryItemValue(QStringLiteral("certificate"), QUrl::FullyDecoded);
    if (!certificate.isEmpty()) {
        // Only a pinned certificate is known; it goes with an encrypted connection and no file.
        if (certificate != QLatin1String("pinned"))
            return std::nullopt;
        address.pinsCertificate = true;
        address.tlsMode = QStringLiteral("require");
        address.rootCertificate.clear();
    }
    if (address.host.isEmpty() || address.database.isEmpty() || address.database.contains(QLatin1Char('/')))
        return std::nullopt;
    return address;
}

QString withoutPassword(const QString &dbPath)
{
    if (const std::optional<ServerAddress> address = ServerAddress::fromUrl(dbPath))
        return address->url();
    // A URL this program cannot read may still carry "user:password@": that part goes.
    static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z]+://[^:/@]*):[^@]*@"));
    QString text = dbPath;
    return text.replace(userInfo, QStringLiteral("\\1@"));
}

} // namespace kavoru
