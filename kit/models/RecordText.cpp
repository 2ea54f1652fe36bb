#include "kit/models/RecordText.h"

#include "kit/models/ShortBytes.h"

#include <cstdint>

namespace {

// The number of UTF-16 units of well-formed UTF-8 text, or -1 when the text is not well-formed
// (a stray or missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF).
qsizetype utf16Length(std::string_view utf8) {
    qsizetype units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++units;
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || lead == 0xC0 || lead == 0xC1 || i + length > n) {
            return -1;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return -1;
            }
        }
        const unsigned char second = p[i + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return -1;
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// Codes, times and identifiers are ASCII: one unit a byte, for which QString::fromUtf8 sets aside
// just enough. Looked at a word at a time.
bool isAscii(std::string_view utf8) {
    const char* p = utf8.data();
    std::size_t n = utf8.size();
    for (; n >= 8; p += 8, n -= 8) {
        if (ShortBytes::load64(p) & 0x8080808080808080ULL) {
            return false;
        }
    }
    for (; n > 0; ++p, --n) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

QString RecordText::fromUtf8(std::string_view utf8) {
    if (utf8.empty()) {
        return QStringLiteral("");
    }
    if (isAscii(utf8)) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    const qsizetype units = utf16Length(utf8);
    // A byte order mark at the start is dropped by QString::fromUtf8; such a text and one that is not
    // well-formed are left to it.
    const bool byteOrderMark = utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF";
    if (units < 0 || byteOrderMark) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    QString text(units, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
        } else if (lead < 0xE0) {
            *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[i + 1] & 0x3F));
            i += 2;
        } else if (lead < 0xF0) {
            *out++ = static_cast<char16_t>((lead & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            const std::uint32_t point = (lead & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 |
                                        (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            *out++ = static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return text;
}
