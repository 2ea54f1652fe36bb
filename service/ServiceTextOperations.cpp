/*
 * The operations behind the common settings and the notice and jump button. Each update checks its
 * fields one after another and returns the first refusal as it is, so the store is written only
 * once every field has passed. Group 0 stands for the global notice or jump button. The per-group
 * operations go through forGroup, which resolves the request's group with needGroup before the
 * lambda reads or writes. Reads turn the store's optional JSON into a success reply, or into a
 * not-found failure when nothing is set yet.
 */
#include "service/ServiceTextOperations.h"

#include "service/ParameterChecks.h"

namespace tally::service::operations {
namespace {

// groupId 0 is the global notice or jump button.
Reply saveNotice(TallyStore& store, std::int64_t groupId, const RequestParams& params) {
    TallyStore::Notice notice;
    // The content must hold between 1 and 100 as needText counts them; the label is what a refusal
    // names.
    if (auto refusal = needText(params, "content", "公告内容", 1, 100, notice.content)) {
        return *refusal;
    }
    // A lower bound of 0 lets a notice go without a link, whereas the jump button's url needs at
    // least 1.
    if (auto refusal = needText(params, "url", "跳转路径", 0, 200, notice.url)) {
        return *refusal;
    }
    // state and compel each take only 0 or 1.
    if (auto refusal = needInt(params, "state", 0, 1, notice.state)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, "compel", 0, 1, notice.compel)) {
        return *refusal;
    }
    // Reached only when all four fields passed; any refusal above leaves the stored notice as it
    // was.
    store.setNotice(groupId, notice);
    return ok("更新成功", nlohmann::json::object());
}

Reply saveJump(TallyStore& store, std::int64_t groupId, const RequestParams& params) {
    TallyStore::Jump jump;
    if (auto refusal = needText(params, "name", "跳转按钮文字", 1, 50, jump.name)) {
        return *refusal;
    }
    if (auto refusal = needText(params, "url", "跳转路径", 1, 200, jump.url)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, "state", 0, 1, jump.state)) {
        return *refusal;
    }
    store.setJump(groupId, jump);
    return ok("更新成功", nlohmann::json::object());
}

Reply noticeReply(std::optional<nlohmann::json> notice) {
    // An unset notice is a codeNotFound failure, not a success with empty data.
    return notice ? ok("加载成功", std::move(*notice)) : fail(codeNotFound, "尚未设置公告");
}

Reply jumpReply(std::optional<nlohmann::json> jump) {
    return jump ? ok("加载成功", std::move(*jump)) : fail(codeNotFound, "尚未设置跳转");
}

// A group's notice or jump button: `then` runs with the request's group once it is checked.
template <class Then>
Reply forGroup(const RequestParams& params, const OperationContext& context, Then&& then) {
    // needGroup fills groupId only when it returns no refusal, so `then` never runs with the
    // placeholder 0.
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, context.store, groupId)) {
        return *refusal;
    }
    return then(groupId);
}

} // namespace

Reply queryCommon(const RequestParams&, const OperationContext& context) {
    return ok("加载成功", context.store.common());
}

Reply updateCommonEndtip(const RequestParams& params, const OperationContext& context) {
    std::int64_t endtip = 0;
    if (auto refusal = needInt(params, "endtip", 0, 1, endtip)) {
        return *refusal;
    }
    context.store.setEndtip(endtip);
    // needInt has already limited endtip to 0 or 1, so 1 picks "已开启" and 0 picks "已关闭".
    return ok(endtip == 1 ? "已开启" : "已关闭", nlohmann::json::object());
}

Reply updateCommonTitle(const RequestParams& params, const OperationContext& context) {
    std::string title;
    if (auto refusal = needText(params, "title", "标题", 1, 50, title)) {
        return *refusal;
    }
    context.store.setTitle(title);
    // This reply carries an empty JSON array as data, while the notice and jump updates carry an
    // empty object.
    return ok("修改成功", nlohmann::json::array());
}

Reply queryNotice(const RequestParams&, const OperationContext& context) {
    // Group 0 is the global notice.
    return noticeReply(context.store.notice(0));
}

Reply updateNotice(const RequestParams& params, const OperationContext& context) {
    return saveNotice(context.store, 0, params);
}

Reply queryNoticeGroupByGroupID(const RequestParams& params, const OperationContext& context) {
    // The lambda takes context and params by reference; forGroup calls it before it returns.
    return forGroup(params, context,
                    [&](std::int64_t groupId) { return noticeReply(context.store.notice(groupId)); });
}

Reply updateNoticeGroup(const RequestParams& params, const OperationContext& context) {
    return forGroup(params, context,
                    [&](std::int64_t groupId) { return saveNotice(context.store, groupId, params); });
}

Reply queryJump(const RequestParams&, const OperationContext& context) {
    return jumpReply(context.store.jump(0));
}

Reply updateJump(const RequestParams& params, const OperationContext& context) {
    // Group 0 is the global jump button.
    return saveJump(context.store, 0, params);
}

Reply queryJumpGroupByGroupID(const RequestParams& params, const OperationContext& context) {
    return forGroup(params, context,
                    [&](std::int64_t groupId) { return jumpReply(context.store.jump(groupId)); });
}

Reply updateJumpGroup(const RequestParams& params, const OperationContext& context) {
    return forGroup(params, context,
                    [&](std::int64_t groupId) { return saveJump(context.store, groupId, params); });
}

} // namespace tally::service::operations
