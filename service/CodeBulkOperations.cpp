/*
 * Handles the operations that touch many codes. Each one checks its parameters and returns the
 * first refusal, then calls one store method and turns its count or list into a reply. The deletes
 * by criterion share one message builder. The batch delete splits pasted text into lines, caps how
 * many there are, and writes its per-line results as JSON text by hand.
 */
#include "service/CodeBulkOperations.h"

#include "service/CodeMaker.h"
#include "service/JsonText.h"
#include "service/ParameterChecks.h"
#include "service/TextRules.h"

#include <string_view>
#include <vector>

namespace tally::service::operations {
namespace {

// A count of zero is still a success, with its own message, so an empty match is not reported as
// an error.
Reply deleted(int count) {
    if (count == 0) {
        return ok("没有符合条件的授权码", nlohmann::json::object());
    }
    return ok("删除成功，共删除 " + std::to_string(count) + " 个授权码", nlohmann::json::object());
}

// The codes of a batch delete: one a line, blanks around them dropped, empty lines skipped.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop runs one past the end so that a last line with no break after it is still taken.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            const std::string_view line =
                TextRules::trimWhiteSpace(std::string_view(text).substr(start, i - start));
            if (!line.empty()) {
                lines.emplace_back(line);
            }
            // For the text a, CR LF, CR LF, b the result is a then b: each CR LF counts as one
            // break, the empty line between is dropped, and a lone CR or LF also ends a line.
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') {
                ++i; // CR LF is one line break
            }
            start = i + 1;
        }
    }
    return lines;
}

} // namespace

Reply deleteTallyByGroupID(const RequestParams& params, const OperationContext& context) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, context.store, groupId)) {
        return *refusal;
    }
    return deleted(context.store.deleteByGroup(groupId));
}

Reply deleteTallyByExpire(const RequestParams&, const OperationContext& context) {
    return deleted(context.store.deleteExpired(context.now()));
}

Reply deleteTallyByOpen(const RequestParams& params, const OperationContext& context) {
    std::int64_t open = 0;
    if (auto refusal = needInt(params, "open", 0, 1, open)) {
        return *refusal;
    }
    return deleted(context.store.deleteByOpen(open));
}

Reply deleteTallyByState(const RequestParams& params, const OperationContext& context) {
    std::int64_t state = 0;
    if (auto refusal = needInt(params, "state", 0, 1, state)) {
        return *refusal;
    }
    return deleted(context.store.deleteByState(state));
}

Reply updateStateByGroupIDAndUID(const RequestParams& params, const OperationContext& context) {
    std::int64_t groupId = 0;
    std::int64_t state = 0;
    // The group is only range-checked here and its existence is checked below, after the state, so
    // a bad state is reported before a missing group.
    if (auto refusal = needInt(params, "groupid", 1, maxId, groupId)) {
        return *refusal;
    }
    // The app only ever resets a group to "unused"; marking a whole group used is no operation
    // of ours.
    if (auto refusal = needInt(params, "state", 0, 0, state)) {
        return *refusal;
    }
    if (!context.store.groupExists(groupId)) {
        return fail(codeNotFound, "分组不存在");
    }
    const int count = context.store.resetStateByGroup(groupId);
    return ok("还原成功，共还原 " + std::to_string(count) + " 个授权码", nlohmann::json::array());
}

Reply insertTally(const RequestParams& params, const OperationContext& context) {
    const std::string* unit = params.text("unit");
    if (!unit) {
        return fail(codeBadParameter, "缺少参数：unit");
    }
    if (!CodeMaker::isUnit(*unit)) {
        return fail(codeBadParameter, "参数不正确：unit");
    }
    std::int64_t duration = 0;
    std::int64_t count = 0;
    std::int64_t groupId = 0;
    std::int64_t mark = 0;
    if (auto refusal = needInt(params, "duration", 1, 100, duration)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, "count", 1, 100, count)) {
        return *refusal;
    }
    // The value -1 gets its own message asking the user to pick a group, ahead of the range check
    // that would otherwise refuse it.
    if (params.text("groupid") && *params.text("groupid") == "-1") {
        return fail(codeBadParameter, "请选择一个分组");
    }
    if (auto refusal = needInt(params, "groupid", 1, maxId, groupId)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, "mark", 0, 1, mark)) {
        return *refusal;
    }
    std::string hint;
    // The hint is optional: when absent it stays empty, and when present it must be at most 50
    // long.
    if (params.has("hint")) {
        if (auto refusal = needText(params, "hint", "提示语", 0, 50, hint)) {
            return *refusal;
        }
    }
    // Existence is checked only after every parameter has passed, so format errors are reported
    // first.
    if (!context.store.groupExists(groupId)) {
        return fail(codeNotFound, "分组不存在");
    }
    std::optional<nlohmann::json> codes =
        context.store.generate(*unit, duration, count, groupId, mark == 1, hint, context.now());
    // When generate gives back no list, that is reported as a server error, not a parameter error.
    if (!codes) {
        return fail(codeInternal, "生成失败，请稍后再试");
    }
    // The count is read before the list moves into the answer: the order in which a call's
    // arguments are built is not fixed, and a moved-from list counts 0.
    std::string message = "成功生成 " + std::to_string(codes->size()) + " 个授权码";
    return ok(std::move(message), std::move(*codes));
}

Reply batchDeleteTally(const RequestParams& params, const OperationContext& context) {
    const std::string* text = params.text("tallys");
    if (!text) {
        return fail(codeBadParameter, "缺少参数：tallys");
    }
    // Invalid UTF-8 and forbidden control characters are refused before any splitting, so the
    // lines echoed back below contain neither.
    if (!TextRules::isValidUtf8(*text) || TextRules::hasForbiddenControl(*text)) {
        return fail(codeBadParameter, "授权码含有无效字符");
    }
    const std::vector<std::string> lines = splitLines(*text);
    if (lines.empty()) {
        return Reply{codeBadParameter, "输入内容不能为空", nlohmann::json::array(), {}, {}, {}};
    }
    // Up to 10,000 lines pass; 10,001 lines are refused before any code is deleted.
    if (lines.size() > batchLineLimit) {
        return Reply{codeBadParameter,
                     "一次最多删除 " + std::to_string(batchLineLimit) + " 个授权码",
                     nlohmann::json::array(),
                     {},
                     {},
                     {}};
    }
    const std::vector<TallyStore::BatchResult> results = context.store.batchDelete(lines);
    // Up to 10,000 results: written as JSON text directly rather than as as many JSON objects.
    // Keys in the order the JSON library writes them.
    std::string data;
    // The 64 bytes per line is only a size guess to cut down reallocation, not a limit.
    data.reserve(lines.size() * 64);
    data.push_back('[');
    std::size_t deletedCount = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i > 0) {
            data.push_back(',');
        }
        // The result words are fixed text with no quotes or backslashes, so they are written raw;
        // only the pasted code goes through appendJsonString.
        data += R"({"delresult":")";
        switch (results[i]) {
        case TallyStore::BatchResult::Deleted:
            data += "删除成功";
            ++deletedCount;
            break;
        case TallyStore::BatchResult::NotFound:
            data += "授权码不存在";
            break;
        case TallyStore::BatchResult::Repeated:
            data += "重复的授权码";
            break;
        }
        data += R"(","tally":)";
        appendJsonString(data, lines[i]);
        data.push_back('}');
    }
    data.push_back(']');
    // Failures count every line that was not deleted, not-found and repeated alike: 10 lines with
    // 7 deleted report 3 failed.
    return okPieces("批量删除完成：成功 " + std::to_string(deletedCount) + " 个，失败 " +
                        std::to_string(lines.size() - deletedCount) + " 个",
                    {std::move(data)});
}

} // namespace tally::service::operations
