#pragma once

#include "service/OperationContext.h"

#include <cstdint>

namespace tally::service::operations {

// The operations that read codes: the list page by page, the filter lists, the search and one
// code.

// The most results a search answers, newest first.
constexpr std::int64_t searchLimit = 200;

Reply tallyListByPage(const RequestParams& params, const OperationContext& context);
Reply tallyListByGroupID(const RequestParams& params, const OperationContext& context);
Reply tallyListByExpire(const RequestParams&, const OperationContext& context);
Reply tallyListByState(const RequestParams& params, const OperationContext& context);
Reply tallyListByOpen(const RequestParams& params, const OperationContext& context);
Reply searchTally(const RequestParams& params, const OperationContext& context);
Reply queryTally(const RequestParams& params, const OperationContext& context);

} // namespace tally::service::operations
