/*
 * Maps request targets to the web API's operations. readTarget splits a target at its first '?'
 * and drops one doubled leading slash. For a path under "/auth/" it looks up the rest with
 * findRoute, a linear scan of a fixed table. The Route returned points into that table; its method
 * and session flag are not checked here.
 */
#include "service/OperationTable.h"

#include "service/AccessOperations.h"
#include "service/CodeBulkOperations.h"
#include "service/CodeChangeOperations.h"
#include "service/CodeListOperations.h"
#include "service/GroupOperations.h"
#include "service/LaunchStatisticsOperations.h"
#include "service/ServiceTextOperations.h"

#include <array>

namespace tally::service::operations {

// Every operation of the web API. Only the liveness check and the security code itself are open
// without a session.
const Route* findRoute(std::string_view name) {
    // A function-local static, built once on first call, so the Route pointers handed out stay
    // valid for the rest of the program.
    static const std::array<Route, 39> table{{
        {"heartbeatServerStateApi", "GET", false, &heartbeat},
        {"verifySecodeApi", "POST", false, &verifySecode},
        {"tallyListByPageApi", "GET", true, &tallyListByPage},
        {"tallyListByGroupIDApi", "GET", true, &tallyListByGroupID},
        {"tallyListByExpireApi", "GET", true, &tallyListByExpire},
        {"tallyListByStateApi", "GET", true, &tallyListByState},
        {"tallyListByOpenApi", "GET", true, &tallyListByOpen},
        {"deleteTallyByGroupIDApi", "DELETE", true, &deleteTallyByGroupID},
        {"deleteTallyByExpireApi", "DELETE", true, &deleteTallyByExpire},
        {"deleteTallyByOpenApi", "DELETE", true, &deleteTallyByOpen},
        {"deleteTallyByStateApi", "DELETE", true, &deleteTallyByState},
        {"updateStateByGroupIDAndUIDApi", "PUT", true, &updateStateByGroupIDAndUID},
        {"deleteTallyApi", "DELETE", true, &deleteTally},
        {"updateOpenApi", "PUT", true, &updateOpen},
        {"updateEndtimeApi", "PUT", true, &updateEndtime},
        {"updateStateApi", "PUT", true, &updateState},
        {"updateGroupIDByIDApi", "PUT", true, &updateGroupIDByID},
        {"updateHintApi", "PUT", true, &updateHint},
        {"updateRemarkApi", "PUT", true, &updateRemark},
        {"queryTallyApi", "GET", true, &queryTally},
        {"searchTallyApi", "GET", true, &searchTally},
        {"groupListApi", "GET", true, &groupList},
        {"insertGroupApi", "POST", true, &insertGroup},
        {"updateGroupNameApi", "PUT", true, &updateGroupName},
        {"deleteGroupApi", "DELETE", true, &deleteGroup},
        {"insertTallyApi", "POST", true, &insertTally},
        {"batchDeleteTallyApi", "POST", true, &batchDeleteTally},
        {"queryCommonApi", "GET", true, &queryCommon},
        {"updateCommonEndtipApi", "PUT", true, &updateCommonEndtip},
        {"queryNoticeApi", "GET", true, &queryNotice},
        {"updateNoticeApi", "PUT", true, &updateNotice},
        {"queryNoticeGroupByGroupIDApi", "GET", true, &queryNoticeGroupByGroupID},
        {"updateNoticeGroupApi", "PUT", true, &updateNoticeGroup},
        {"queryJumpApi", "GET", true, &queryJump},
        {"updateJumpApi", "PUT", true, &updateJump},
        {"queryJumpGroupByGroupIDApi", "GET", true, &queryJumpGroupByGroupID},
        {"updateJumpGroupApi", "PUT", true, &updateJumpGroup},
        {"updateCommonTitleApi", "PUT", true, &updateCommonTitle},
        {"launchListApi", "GET", true, &launchList},
    }};
    for (const Route& route : table) {
        // Exact, case-sensitive comparison: a name with a trailing slash or an extra segment
        // matches no entry.
        if (route.name == name) {
            return &route;
        }
    }
    return nullptr;
}

Target readTarget(const std::string& target) {
    Target result;
    const std::size_t question = target.find('?');
    // With no '?', find gives npos, substr keeps the whole target as the path, and the query is
    // empty. Only the first '?' splits, so any later '?' stays in the query.
    result.path = target.substr(0, question);
    result.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    // The app joins a base URL ending in "/" with paths beginning with "/": one extra slash.
    if (result.path.rfind("//", 0) == 0) {
        // Only one slash is dropped: "//auth/x" reads as "/auth/x", but "///auth/x" keeps
        // "//auth/x" and finds no route.
        result.path.erase(0, 1);
    }
    constexpr std::string_view prefix = "/auth/";
    if (result.path.rfind(prefix, 0) == 0) {
        // Example: "/auth/groupListApi?page=2" gives path "/auth/groupListApi", query "page=2" and
        // the groupListApi route. A path outside /auth/ leaves route as nullptr.
        result.route = findRoute(std::string_view(result.path).substr(prefix.size()));
    }
    return result;
}

} // namespace tally::service::operations
