#pragma once

#include "service/OperationContext.h"

namespace tally::service::operations {

// The launch statistics: launches per day, newest first.
Reply launchList(const RequestParams&, const OperationContext& context);

} // namespace tally::service::operations
