#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tally::service {

// Checks on texts that arrive from outside. Lengths are counted in UTF-16 units because that is
// how the app counts what the user typed, so both sides agree on every limit.
class TextRules {
public:
    // Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool isValidUtf8(std::string_view text);
    // Number of UTF-16 units of a well-formed UTF-8 text.
    static std::size_t utf16Length(std::string_view text);
    // Control characters (C0, DEL and C1) other than tab, line feed and carriage return have no
    // place in any text the app sends; a NUL would also cut texts short in tools that read the
    // database.
    static bool hasForbiddenControl(std::string_view text);
    // Strips ASCII blanks (space, tab) from both ends.
    static std::string_view trimBlanks(std::string_view text);
    // Strips Unicode white space from both ends of a well-formed UTF-8 text: blanks and tabs,
    // and also the no-break, full-width and typographic spaces that text copied from a chat or a
    // web page carries around a code.
    static std::string_view trimWhiteSpace(std::string_view text);
};

} // namespace tally::service
