#pragma once

#include <QString>
#include <optional>

// MD5 digests in hexadecimal. No screen calls it: it is kept as part of the utilities offered to
// every screen, beside the digests of Widgets.
class MD5Encryption {
public:
    // The digest of the text's UTF-8 bytes (up to the first zero byte): all 32 digits when
    // bateNum is 32, otherwise the 16 digits from the 9th to the 24th. Nothing for a missing text;
    // an empty text gives the digest of zero bytes.
    static std::optional<QString> md5EncryptStr(const std::optional<QString>& text, int bateNum,
                                                bool isLowercaseStr);
};
