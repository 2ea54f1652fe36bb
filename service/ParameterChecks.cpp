/*
 * Turns the raw parameters of a request into checked values or a refusal Reply. needInt reads a
 * bounded integer, needGroup builds on it and then asks the store whether that group exists, and
 * needText checks encoding, control characters and length. Each function writes its out argument
 * only when it returns nullopt, so a caller can return the first refusal it gets and use the value
 * otherwise.
 */
#include "service/ParameterChecks.h"

#include "service/TextRules.h"

namespace tally::service::operations {

std::optional<Reply> needInt(const RequestParams& params, const char* key, std::int64_t min, std::int64_t max,
                             std::int64_t& out) {
    const std::optional<std::int64_t> value = params.integer(key, min, max);
    if (!value) {
        // A key that is present but malformed or out of range gets a different message from one
        // that is absent, so the reply says which of the two it was.
        return fail(codeBadParameter, std::string(params.has(key) ? "参数不正确：" : "缺少参数：") + key);
    }
    out = *value;
    return std::nullopt;
}

std::optional<Reply> needGroup(const RequestParams& params, TallyStore& store, std::int64_t& groupId) {
    if (auto refusal = needInt(params, "groupid", 1, maxId, groupId)) {
        return refusal;
    }
    if (!store.groupExists(groupId)) {
        return fail(codeNotFound, "分组不存在");
    }
    return std::nullopt;
}

std::optional<Reply> needText(const RequestParams& params, const char* key, const std::string& label,
                              std::size_t minUnits, std::size_t maxUnits, std::string& out) {
    const std::string* value = params.text(key);
    if (!value) {
        return fail(codeBadParameter, std::string("缺少参数：") + key);
    }
    if (!TextRules::isValidUtf8(*value) || TextRules::hasForbiddenControl(*value)) {
        return fail(codeBadParameter, label + "含有无效字符");
    }
    // The bounds are compared with the UTF-16 unit count that TextRules gives, not with the byte
    // size of the UTF-8 text.
    const std::size_t units = TextRules::utf16Length(*value);
    if (units < minUnits) {
        return fail(codeBadParameter, label + "不能为空");
    }
    if (units > maxUnits) {
        return fail(codeBadParameter, label + "长度不能超过" + std::to_string(maxUnits));
    }
    out = *value;
    return std::nullopt;
}

} // namespace tally::service::operations
