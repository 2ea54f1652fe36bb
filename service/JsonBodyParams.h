#pragma once

#include "service/RequestParams.h"

#include <optional>
#include <string>
#include <string_view>

namespace tally::service {

// The parameters of a JSON request body: an object whose text members are taken as they are;
// members of other kinds are left out. Read without building a tree of the body. A key given
// twice anywhere in the body refuses it, as in a form: which of two values would we trust?
// Nesting is bounded, so that what the reader keeps per open object or array stays small
// whatever the body.
struct JsonBodyParams {
    // Objects and arrays open at once, the outer object counted: the parameters lie at depth 1.
    static constexpr std::size_t maxDepth = 8;

    std::optional<RequestParams> params; // nullopt when the body is refused
    std::string repeatedKey;             // the key given twice, when that is why

    static JsonBodyParams read(std::string_view body);
};

} // namespace tally::service
