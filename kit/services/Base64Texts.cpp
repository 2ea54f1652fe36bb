/*
 * Converts ASCII text to and from padded Base64, checks on both sides that nothing above 0x7F goes
 * in or comes out, and logs each result.
 */
#include "kit/services/Base64Texts.h"

#include "platform/foundation/Log.h"

#include <QByteArray>
#include <QRegularExpression>

using platform::Log;

namespace Base64Texts {

std::optional<QString> encodeBase64(const QString& text) {
    for (const QChar c : text) {
        // Checked first, so the bytes that get encoded are always ASCII.
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    const QString result = QString::fromLatin1(text.toLatin1().toBase64());
    Log::write(QStringLiteral("encodeResult:") + result);
    return result;
}

std::optional<QString> decodeBase64(const QString& base64) {
    // Only groups of four with a padded tail pass: "QQ==" passes, while "QQ" and "Q===" fail.
    static const QRegularExpression strict(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (!strict.match(base64).hasMatch()) {
        return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    // Decoded bytes above 0x7F give nothing, so fromLatin1 never yields a non-ASCII character.
    for (const char c : *decoded) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            return std::nullopt;
        }
    }
    const QString result = QString::fromLatin1(*decoded);
    Log::write(QStringLiteral("decodeResult:") + result);
    return result;
}

} // namespace Base64Texts
