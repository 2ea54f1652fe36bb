#pragma once

#include <QString>
#include <optional>

// ASCII texts to and from standard Base64 (with padding, no line breaks); each result is logged.
// No screen calls them: they are kept as part of the utility set that Widgets offers every screen.
namespace Base64Texts {

// Nothing for text outside ASCII.
std::optional<QString> encodeBase64(const QString& text);
// Strict: padding required, any character outside the alphabet fails; the bytes must be ASCII.
std::optional<QString> decodeBase64(const QString& base64);

} // namespace Base64Texts
