#pragma once

#include <string>
#include <string_view>

namespace tally::service {

// Appends text as a JSON string (quotes included), escaped as the JSON library writes it: the
// quote, the backslash and control characters; everything else, UTF-8 included, as it is. For
// answers written as text directly, which must read exactly like those the library writes.
void appendJsonString(std::string& out, std::string_view text);

} // namespace tally::service
