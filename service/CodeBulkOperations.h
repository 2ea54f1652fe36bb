#pragma once

#include "service/OperationContext.h"

#include <cstddef>

namespace tally::service::operations {

// The operations on many codes at once: deletes by a criterion, a group's reset to unused,
// generation and the batch delete of pasted codes.

// The most lines one batch delete takes.
constexpr std::size_t batchLineLimit = 10000;

Reply deleteTallyByGroupID(const RequestParams& params, const OperationContext& context);
Reply deleteTallyByExpire(const RequestParams&, const OperationContext& context);
Reply deleteTallyByOpen(const RequestParams& params, const OperationContext& context);
Reply deleteTallyByState(const RequestParams& params, const OperationContext& context);
Reply updateStateByGroupIDAndUID(const RequestParams& params, const OperationContext& context);
Reply insertTally(const RequestParams& params, const OperationContext& context);
Reply batchDeleteTally(const RequestParams& params, const OperationContext& context);

} // namespace tally::service::operations
