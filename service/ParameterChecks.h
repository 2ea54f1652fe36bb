#pragma once

#include "service/OperationReply.h"
#include "service/RequestParams.h"
#include "service/TallyStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tally::service::operations {

// The checks every operation runs on its parameters. Each gives the refusal to answer, or
// nullopt and the value read.

constexpr std::int64_t maxId = 0x7FFFFFFF; // the app keeps identifiers in 32 bits

// A plain decimal integer within [min, max].
std::optional<Reply> needInt(const RequestParams& params, const char* key, std::int64_t min, std::int64_t max,
                             std::int64_t& out);

// The "groupid" of a request: a well-formed id of a group that exists.
std::optional<Reply> needGroup(const RequestParams& params, TallyStore& store, std::int64_t& groupId);

// A text parameter: present, well-formed UTF-8, no control characters but tab and line breaks,
// and within [minUnits, maxUnits] UTF-16 units. Stored exactly as sent, never trimmed.
std::optional<Reply> needText(const RequestParams& params, const char* key, const std::string& label,
                              std::size_t minUnits, std::size_t maxUnits, std::string& out);

} // namespace tally::service::operations
