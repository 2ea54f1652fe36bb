/*
 * Answers the launch list with the store's launches as data, ignoring all parameters.
 */
#include "service/LaunchStatisticsOperations.h"

namespace tally::service::operations {

Reply launchList(const RequestParams&, const OperationContext& context) {
    return ok("加载成功", context.store.launches());
}

} // namespace tally::service::operations
