/*
 * Parses query or form text into a map and reads values back as raw text or as bounded integers.
 * parse splits on "&" and then on the first "=", percent-decodes both halves, and refuses the
 * whole text on a bad escape, an empty key or a repeated key.
 */
#include "service/RequestParams.h"

#include <limits>

namespace tally::service {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<std::string> RequestParams::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A "%" needs two more characters after it: for "a%4", i is 1 and i+2 is 3, which is not
        // below the size of 3, so the text is refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        // Any byte can come out of an escape, for example "%C3" gives 12*16+3 = 195.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::optional<RequestParams> RequestParams::parse(std::string_view text) {
    RequestParams params;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view entry = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (entry.empty()) {
            continue; // "a=1&&b=2" or a trailing "&" carries nothing
        }
        const std::size_t eq = entry.find('=');
        auto key = percentDecode(entry.substr(0, eq));
        // An entry without "=" has an empty value, so "flag" parses as the key flag with the value
        // "".
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view{} : entry.substr(eq + 1));
        if (!key || !value || key->empty()) {
            return std::nullopt;
        }
        if (!params.m_values.emplace(std::move(*key), std::move(*value)).second) {
            return std::nullopt; // which of two values would we trust?
        }
    }
    return params;
}

const std::string* RequestParams::text(const std::string& key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> RequestParams::integer(const std::string& key, std::int64_t min,
                                                   std::int64_t max) const {
    const std::string* raw = text(key);
    // At most 19 characters, so the loop below runs at most 19 times.
    if (!raw || raw->empty() || raw->size() > 19) {
        return std::nullopt;
    }
    std::size_t i = 0;
    const bool negative = (*raw)[0] == '-';
    if (negative) {
        i = 1;
    }
    if (i == raw->size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < raw->size(); ++i) {
        const char c = (*raw)[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // The check runs before multiplying, so value*10+digit never passes the int64 maximum.
        // With a value of 922337203685477580, the digit 8 gives (max-8)/10 = 922337203685477579,
        // which is smaller, so it is refused. The digit 7 is accepted and gives exactly the
        // maximum.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        // The int64 minimum cannot be read, because its size overflows above. "-0" gives 0.
        value = -value;
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace tally::service
