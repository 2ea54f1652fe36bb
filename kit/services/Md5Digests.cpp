/*
 * Hashes a text's UTF-8 bytes with Qt's MD5 and returns the lower-case hex digest, whole or
 * narrowed: MD5_16 slices MD5's result, and MD5_8 slices MD5_16's.
 */
#include "kit/services/Md5Digests.h"

#include <QCryptographicHash>

namespace Md5Digests {

QString lowerHex(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // Cutting at the first zero byte keeps the C-string reading, so a text "a", zero, "b" hashes
    // exactly as "a".
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
        bytes.truncate(zero);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::optional<QString> MD5(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return lowerHex(text);
}

std::optional<QString> MD5_16(const QString& text) {
    const auto full = MD5(text);
    return full ? std::optional<QString>(full->mid(8, 16)) : std::nullopt;
}

std::optional<QString> MD5_8(const QString& text) {
    const auto half = MD5_16(text);
    return half ? std::optional<QString>(half->mid(4, 8)) : std::nullopt;
}

} // namespace Md5Digests
