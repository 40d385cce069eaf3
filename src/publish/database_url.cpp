/*
 * Checks a database write URL with QUrl in strict mode and returns the full URL to post to, or
 * nothing with a one-line reason. The checks run in order: scheme, user info, host, fragment, then
 * path.
 */
#include "publish/database_url.h"

#include <QUrl>

namespace publish {

std::optional<DatabaseTarget> parseDatabaseUrl(const std::string& text, std::string& error) {
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "http" && scheme != "https")) {
        error = "the database URL must be http://host:port/write (or https://, or /api/v2/write)";
        return std::nullopt;
    }
    if (!url.userInfo().isEmpty()) {
        // Not quoted: it may hold a password.
        error = "the database URL holds a user or password: give a token in CURRENTSENSE_INFLUX_TOKEN instead";
        return std::nullopt;
    }
    if (url.host().isEmpty()) {
        error = "the database URL '" + text + "' has no host";
        return std::nullopt;
    }
    if (!url.fragment().isEmpty()) {
        error = "the database URL '" + text + "' has a fragment (#...)";
        return std::nullopt;
    }
    DatabaseTarget target;
    const QString path = url.path();
    if (path.isEmpty() || path == "/") {
        url.setPath("/write");
    } else if (path.endsWith("/api/v2/write")) {
        target.v2 = true;
    } else if (!path.endsWith("/write")) {
        error = "the database URL '" + text + "' must end in /write or /api/v2/write";
        return std::nullopt;
    }
    target.url = url.toString(QUrl::FullyEncoded).toStdString();
    return target;
}

}  // namespace publish
