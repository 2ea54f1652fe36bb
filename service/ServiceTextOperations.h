#pragma once

#include "service/OperationContext.h"

namespace tally::service::operations {

// The operations on what the service shows the customer's app users: the common settings (the
// expiry tip switch and the title), and the notice and the jump button, global or per group.
Reply queryCommon(const RequestParams&, const OperationContext& context);
Reply updateCommonEndtip(const RequestParams& params, const OperationContext& context);
Reply updateCommonTitle(const RequestParams& params, const OperationContext& context);
Reply queryNotice(const RequestParams&, const OperationContext& context);
Reply updateNotice(const RequestParams& params, const OperationContext& context);
Reply queryNoticeGroupByGroupID(const RequestParams& params, const OperationContext& context);
Reply updateNoticeGroup(const RequestParams& params, const OperationContext& context);
Reply queryJump(const RequestParams&, const OperationContext& context);
Reply updateJump(const RequestParams& params, const OperationContext& context);
Reply queryJumpGroupByGroupID(const RequestParams& params, const OperationContext& context);
Reply updateJumpGroup(const RequestParams& params, const OperationContext& context);

} // namespace tally::service::operations
