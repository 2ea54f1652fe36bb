#include "service/TextRules.h"

namespace tally::service {

bool TextRules::isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::size_t TextRules::utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) {
            continue; // continuation byte
        }
        units += (c >= 0xF0) ? 2 : 1; // four-byte sequences lie outside the basic plane
    }
    return units;
}

bool TextRules::hasForbiddenControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            return true;
        }
        // The C1 controls U+0080..U+009F are the two bytes C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

std::string_view TextRules::trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

namespace {

// Bytes of the white-space character that text begins with (0 when it does not begin with one).
// The set is Unicode's White_Space property without the line breaks, which split lines before
// any trimming, and the controls, which are refused before it.
std::size_t leadingWhiteSpaceBytes(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 == ' ' || b0 == '\t') {
        return 1;
    }
    if (text.size() >= 2 && b0 == 0xC2 && static_cast<unsigned char>(text[1]) == 0xA0) {
        return 2; // U+00A0 no-break space
    }
    if (text.size() < 3) {
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(text[1]);
    const auto b2 = static_cast<unsigned char>(text[2]);
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) {
        return 3; // U+1680 ogham space mark
    }
    if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) {
        return 3; // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) {
        return 3; // U+205F medium mathematical space
    }
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) {
        return 3; // U+3000 ideographic (full-width) space
    }
    return 0;
}

// Bytes of the white-space character that text ends with: the last character starts at the last
// byte that is not a continuation byte.
std::size_t trailingWhiteSpaceBytes(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 4) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
            const std::string_view last = text.substr(start);
            return leadingWhiteSpaceBytes(last) == last.size() ? last.size() : 0;
        }
    }
    return 0;
}

} // namespace

std::string_view TextRules::trimWhiteSpace(std::string_view text) {
    while (const std::size_t bytes = leadingWhiteSpaceBytes(text)) {
        text.remove_prefix(bytes);
    }
    while (const std::size_t bytes = trailingWhiteSpaceBytes(text)) {
        text.remove_suffix(bytes);
    }
    return text;
}

} // namespace tally::service
