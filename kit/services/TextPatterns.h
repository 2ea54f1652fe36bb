#pragma once

#include <QString>

// Checks of what a text looks like. No screen calls them: they are kept as part of the utility set
// that Widgets offers every screen. Each pattern must cover the whole text.
namespace TextPatterns {

// Every character an ASCII digit (true for the empty text).
bool isAllNum(const QString& text);
bool isValidateEmail(const QString& text);
// http, https or ftp with a host, or a host beginning with "www."; no other scheme.
bool isValidateUrlAddress(const QString& text);

} // namespace TextPatterns
