/*
 * Group operations check their parameters first and then call the store once or twice, mapping its
 * outcome to a reply. A missing or invalid parameter returns needText's, needInt's or needGroup's
 * refusal unchanged. A name clash answers codeConflict. Successful inserts and renames answer a
 * one-element array holding the group's id and name.
 */
#include "service/GroupOperations.h"

#include "service/ParameterChecks.h"

namespace tally::service::operations {

Reply groupList(const RequestParams&, const OperationContext& context) {
    return ok("加载成功", context.store.groups());
}

Reply insertGroup(const RequestParams& params, const OperationContext& context) {
    std::string name;
    // The name must pass needText with bounds 1 to 10, measured as needText measures it.
    if (auto refusal = needText(params, "name", "分组名称", 1, 10, name)) {
        return *refusal;
    }
    // No id from the store is reported as a duplicate name.
    const std::optional<std::int64_t> id = context.store.insertGroup(name);
    if (!id) {
        return fail(codeConflict, "分组名称已存在");
    }
    return ok("新增成功", nlohmann::json::array({{{"id", *id}, {"name", name}}}));
}

Reply updateGroupName(const RequestParams& params, const OperationContext& context) {
    std::int64_t id = 0;
    std::string name;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (auto refusal = needText(params, "name", "分组名称", 1, 10, name)) {
        return *refusal;
    }
    // Each of the three rename outcomes is handled, and only Renamed reaches the success reply.
    switch (context.store.renameGroup(id, name)) {
    case TallyStore::RenameResult::NoSuchGroup:
        return fail(codeNotFound, "分组不存在");
    case TallyStore::RenameResult::NameTaken:
        return fail(codeConflict, "分组名称已存在");
    case TallyStore::RenameResult::Renamed:
        break;
    }
    return ok("修改成功", nlohmann::json::array({{{"id", id}, {"name", name}}}));
}

Reply deleteGroup(const RequestParams& params, const OperationContext& context) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, context.store, groupId)) {
        return *refusal;
    }
    // Codes are never deleted as a side effect: the customer empties the group first.
    const std::int64_t codes = context.store.codesInGroup(groupId);
    // A group with three codes is refused with a message naming the count 3.
    if (codes > 0) {
        return fail(codeConflict,
                    "该分组还有 " + std::to_string(codes) + " 个授权码，请先删除分组内的授权码");
    }
    // The group is deleted only after its code count was read as zero.
    context.store.deleteGroup(groupId);
    return ok("删除成功", nlohmann::json::object());
}

} // namespace tally::service::operations
