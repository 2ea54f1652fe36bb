#pragma once

#include "service/OperationContext.h"

namespace tally::service::operations {

// The operations on groups: the list, a new group, a new name, and the delete of an empty one.
Reply groupList(const RequestParams&, const OperationContext& context);
Reply insertGroup(const RequestParams& params, const OperationContext& context);
Reply updateGroupName(const RequestParams& params, const OperationContext& context);
Reply deleteGroup(const RequestParams& params, const OperationContext& context);

} // namespace tally::service::operations
