#include "kit/services/MD5Encryption.h"

#include <QCryptographicHash>

std::optional<QString> MD5Encryption::md5EncryptStr(const std::optional<QString>& text, int bateNum,
                                                    bool isLowercaseStr) {
    if (!text) {
        return std::nullopt;
    }
    QByteArray bytes = text->toUtf8();
    // The text is read as a C string: a zero byte ends it.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
        bytes.truncate(zero);
    }
    QString hex = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    if (!isLowercaseStr) {
        hex = hex.toUpper();
    }
    return bateNum == 32 ? hex : hex.mid(8, 16);
}
