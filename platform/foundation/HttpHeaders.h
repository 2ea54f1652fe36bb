#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Builds the two headers that every request carries: the preferred languages and the app's
// identification. Both are ASCII by construction.
class HttpHeaders {
public:
    // "Accept-Language" value for the given preferred languages (at most six are used), or empty
    // when there are none.
    static QByteArray acceptLanguage(const QStringList& languages);
    // "Accept-Language" value for the system's preferred languages.
    static QByteArray acceptLanguage();
    // "User-Agent" value: "<name>/<version> (<model>; <system> <version>; Scale/<scale>)".
    static QByteArray userAgent(const QString& name, const QString& version, const QString& model,
                                const QString& system, double scale);
    // The app's "User-Agent" value, made once.
    static QByteArray userAgent();
    // Latin letters lose their marks, other non-ASCII characters and control characters go away.
    static QByteArray asciiOnly(const QString& text);
};

} // namespace platform
