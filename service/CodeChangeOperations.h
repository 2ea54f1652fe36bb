#pragma once

#include "service/OperationContext.h"

namespace tally::service::operations {

// The operations that change or delete one code, named by its "id".
Reply deleteTally(const RequestParams& params, const OperationContext& context);
Reply updateOpen(const RequestParams& params, const OperationContext& context);
Reply updateState(const RequestParams& params, const OperationContext& context);
Reply updateGroupIDByID(const RequestParams& params, const OperationContext& context);
Reply updateEndtime(const RequestParams& params, const OperationContext& context);
Reply updateHint(const RequestParams& params, const OperationContext& context);
Reply updateRemark(const RequestParams& params, const OperationContext& context);

} // namespace tally::service::operations
