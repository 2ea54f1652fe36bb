/*
 * Serves the read-only listings: one page of all codes, whole filtered lists, a capped search, and
 * a single code by id. Every store read is given the current time along with its filter.
 */
#include "service/CodeListOperations.h"

#include "service/CodeListStream.h"
#include "service/ParameterChecks.h"

namespace tally::service::operations {

Reply tallyListByPage(const RequestParams& params, const OperationContext& context) {
    std::int64_t page = 0;
    // The page cap keeps the offset below bounded: with page 3 and a page size of 20, the store is
    // asked for 20 codes starting at offset 40.
    if (auto refusal = needInt(params, "pageNum", 1, 1'000'000, page)) {
        return *refusal;
    }
    const std::int64_t size = context.pageSize;
    // The total counts all codes, so the client can work out how many pages there are.
    nlohmann::json data = {{"list", context.store.codePage((page - 1) * size, size, context.now())},
                           {"total", context.store.codeCount()},
                           {"pageNum", page},
                           {"pageSize", size}};
    return ok("加载成功", std::move(data));
}

Reply tallyListByGroupID(const RequestParams& params, const OperationContext& context) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, context.store, groupId)) {
        return *refusal;
    }
    // These lists take no limit, unlike the search below, and go out through okStream instead of
    // ok.
    return okStream("查询成功", context.store.codesByGroup(groupId, context.now()));
}

Reply tallyListByExpire(const RequestParams&, const OperationContext& context) {
    return okStream("查询成功", context.store.codesExpired(context.now()));
}

Reply tallyListByState(const RequestParams& params, const OperationContext& context) {
    std::int64_t state = 0;
    if (auto refusal = needInt(params, "state", 0, 1, state)) {
        return *refusal;
    }
    return okStream("查询成功", context.store.codesByState(state, context.now()));
}

Reply tallyListByOpen(const RequestParams& params, const OperationContext& context) {
    std::int64_t open = 0;
    if (auto refusal = needInt(params, "open", 0, 1, open)) {
        return *refusal;
    }
    return okStream("查询成功", context.store.codesByOpen(open, context.now()));
}

Reply searchTally(const RequestParams& params, const OperationContext& context) {
    std::string key;
    // The search text must be 1 to 50 long, and the results stop at searchLimit.
    if (auto refusal = needText(params, "key", "搜索内容", 1, 50, key)) {
        return *refusal;
    }
    return ok("搜索成功", context.store.searchCodes(key, searchLimit, context.now()));
}

Reply queryTally(const RequestParams& params, const OperationContext& context) {
    std::int64_t id = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    // No value means no code has this id.
    std::optional<nlohmann::json> code = context.store.code(id, context.now());
    if (!code) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("加载成功", std::move(*code));
}

} // namespace tally::service::operations
