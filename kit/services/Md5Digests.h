#pragma once

#include <QString>
#include <optional>

// MD5 digests of texts in hexadecimal. No screen calls them: they are kept as part of the utility
// set that Widgets (and MD5Encryption) offers every screen.
namespace Md5Digests {

// 32 lower-case digits of the MD5 of the text's UTF-8 bytes, read as a C string: a zero byte ends
// them. An empty text gives the digest of zero bytes.
QString lowerHex(const QString& text);

// The full digest, digits 9 to 24 of it, and digits 13 to 20 of it. Nothing for an empty text.
std::optional<QString> MD5(const QString& text);
std::optional<QString> MD5_16(const QString& text);
std::optional<QString> MD5_8(const QString& text);

} // namespace Md5Digests
