/*
 * Implements the operations on one code. Each reads and range-checks "id", then the new value, and
 * calls one store setter; a false from it, or zero from deleteCode, means there is no such code.
 * Integer fields go through codeUpdate with a callback, and texts go through codeTextUpdate with a
 * store member pointer, so the checks and replies are the same across operations.
 */
#include "service/CodeChangeOperations.h"

#include "service/ParameterChecks.h"
#include "service/TimeText.h"

#include <functional>

namespace tally::service::operations {
namespace {

// Sets one integer field of the code "id" to the parameter `key`, within [min, max].
Reply codeUpdate(const RequestParams& params, const char* key, std::int64_t min, std::int64_t max,
                 const std::function<bool(std::int64_t id, std::int64_t value)>& apply, const char* success) {
    std::int64_t id = 0;
    std::int64_t value = 0;
    // The id is checked before the value, so a request missing both reports the id.
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, key, min, max, value)) {
        return *refusal;
    }
    // Any false from apply is shown as a missing code.
    if (!apply(id, value)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok(success, nlohmann::json::array());
}

// Sets one text of the code "id" (hint, remark) to the parameter `key`, at most 50 characters.
Reply codeTextUpdate(const RequestParams& params, const char* key, const char* label,
                     bool (TallyStore::*apply)(std::int64_t id, const std::string& text), TallyStore& store) {
    std::int64_t id = 0;
    std::string text;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    // A minimum of 0 lets empty text through, so the text can be set to empty.
    if (auto refusal = needText(params, key, label, 0, 50, text)) {
        return *refusal;
    }
    if (!(store.*apply)(id, text)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("修改成功", nlohmann::json::array());
}

} // namespace

Reply deleteTally(const RequestParams& params, const OperationContext& context) {
    std::int64_t id = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    // deleteCode returns a count, and zero rows removed means the id matched no code.
    if (context.store.deleteCode(id) == 0) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("删除成功", nlohmann::json::array());
}

Reply updateOpen(const RequestParams& params, const OperationContext& context) {
    TallyStore& store = context.store;
    return codeUpdate(
        params, "open", 0, 1,
        [&store](std::int64_t id, std::int64_t open) { return store.setOpen(id, open); }, "修改成功");
}

Reply updateState(const RequestParams& params, const OperationContext& context) {
    return codeUpdate(
        params, "state", 0, 1,
        [&context](std::int64_t id, std::int64_t state) {
            // The store also receives the current time along with the new state.
            return context.store.setState(id, state, context.now());
        },
        "修改成功");
}

Reply updateGroupIDByID(const RequestParams& params, const OperationContext& context) {
    TallyStore& store = context.store;
    std::int64_t groupId = 0;
    // groupid is read twice: needGroup vets it against the store, then codeUpdate reads the same
    // parameter for the value it writes, so the two agree.
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    return codeUpdate(
        params, "groupid", 1, maxId,
        [&store](std::int64_t id, std::int64_t g) { return store.setGroup(id, g); }, "更换成功");
}

Reply updateEndtime(const RequestParams& params, const OperationContext& context) {
    std::int64_t id = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    const std::string* text = params.text("endtime");
    if (!text) {
        return fail(codeBadParameter, "缺少参数：endtime");
    }
    // Text that TimeText::parse rejects gives no value and leads to the format refusal.
    const std::optional<std::int64_t> endtime = TimeText::parse(*text);
    if (!endtime) {
        return fail(codeBadParameter, "到期时间格式不正确，应为 yyyy-MM-dd HH:mm:ss");
    }
    // The end time is stored as given, and this path does not compare it with the current time.
    if (!context.store.setEndtime(id, *endtime)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("修改成功", nlohmann::json::array());
}

Reply updateHint(const RequestParams& params, const OperationContext& context) {
    return codeTextUpdate(params, "hint", "提示语", &TallyStore::setHint, context.store);
}

Reply updateRemark(const RequestParams& params, const OperationContext& context) {
    return codeTextUpdate(params, "remark", "备注", &TallyStore::setRemark, context.store);
}

} // namespace tally::service::operations
