#pragma once

#include "service/OperationContext.h"

namespace tally::service::operations {

// The two operations open without a session: the liveness check and the security code, which
// opens one.
Reply heartbeat(const RequestParams&, const OperationContext& context);
Reply verifySecode(const RequestParams& params, const OperationContext& context);

} // namespace tally::service::operations
