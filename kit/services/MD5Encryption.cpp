/*
 * Hashes an optional text with Md5Digests::lowerHex, upper-cases the digest on request, and keeps
 * all 32 digits only for a width of 32; any other width gives the middle 16.
 */
#include "kit/services/MD5Encryption.h"

#include "kit/services/Md5Digests.h"

std::optional<QString> MD5Encryption::md5EncryptStr(const std::optional<QString>& text, int bateNum,
                                                    bool isLowercaseStr) {
    if (!text) {
        return std::nullopt;
    }
    QString hex = Md5Digests::lowerHex(*text);
    if (!isLowercaseStr) {
        hex = hex.toUpper();
    }
    return bateNum == 32 ? hex : hex.mid(8, 16);
}
