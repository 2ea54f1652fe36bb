#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tally::service {

// The parameters of one request: a query text or a form body, decoded by us so that nothing
// is normalised behind our back. "+" stays a plus sign: the app writes a space as %20, so a
// plus in a code or a remark is data. A "?" inside a value is data too.
class RequestParams {
public:
    // Fails (nullopt) on a malformed escape or a key given twice; an empty text is no
    // parameters at all.
    static std::optional<RequestParams> parse(std::string_view text);
    static std::optional<std::string> percentDecode(std::string_view text);

    bool has(const std::string& key) const { return m_values.count(key) != 0; }
    const std::string* text(const std::string& key) const;
    // A plain decimal integer within [min, max]; no blanks, no sign but a leading "-", no
    // fraction. Anything else is nullopt, so a malformed criterion never reads as "none".
    std::optional<std::int64_t> integer(const std::string& key, std::int64_t min, std::int64_t max) const;

    void set(const std::string& key, std::string value) { m_values[key] = std::move(value); }
    std::size_t size() const { return m_values.size(); }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace tally::service
