#include "service/TallyService.h"

#include "service/CodeMaker.h"
#include "service/DemoSeeder.h"
#include "service/JpegImage.h"
#include "service/JsonBodyParams.h"
#include "service/JsonText.h"
#include "service/TextRules.h"
#include "service/TimeText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>

namespace tally::service {
namespace {

// Result codes of the envelope. 0 is success; the app shows every other code's message.
constexpr int codeOk = 0;
constexpr int codeBadParameter = 1;
constexpr int codeNotFound = 2;
constexpr int codeConflict = 3;
constexpr int codeNoSession = 401;
constexpr int codeUnknownPath = 404;
constexpr int codeWrongMethod = 405;
constexpr int codeLocked = 429;
constexpr int codeInternal = 500;

constexpr std::int64_t maxId = 0x7FFFFFFF; // the app keeps identifiers in 32 bits

using Reply = TallyService::Reply;

Reply fail(int code, std::string message) {
    return Reply{code, std::move(message), nullptr, {}, {}};
}

Reply ok(std::string message, nlohmann::json data) {
    return Reply{codeOk, std::move(message), std::move(data), {}, {}};
}

// Success with data already written as JSON text (the long lists).
Reply okPieces(std::string message, TallyStore::JsonPieces dataPieces) {
    return Reply{codeOk, std::move(message), nullptr, {}, std::move(dataPieces)};
}

// "5 分钟", "1 小时", "23 小时 59 分钟": how long a lock-out still lasts, in whole minutes
// rounded up, so that the wait shown is never shorter than the real one.
std::string lockWaitText(std::int64_t seconds) {
    const std::int64_t minutes = std::max<std::int64_t>((seconds + 59) / 60, 1);
    if (minutes < 60) {
        return std::to_string(minutes) + " 分钟";
    }
    const std::string hours = std::to_string(minutes / 60) + " 小时";
    return minutes % 60 == 0 ? hours : hours + " " + std::to_string(minutes % 60) + " 分钟";
}

std::optional<Reply> needInt(const RequestParams& params, const char* key, std::int64_t min, std::int64_t max,
                             std::int64_t& out) {
    const std::optional<std::int64_t> value = params.integer(key, min, max);
    if (!value) {
        return fail(codeBadParameter, std::string(params.has(key) ? "参数不正确：" : "缺少参数：") + key);
    }
    out = *value;
    return std::nullopt;
}

// The "groupid" of a request: a well-formed id of a group that exists.
std::optional<Reply> needGroup(const RequestParams& params, TallyStore& store, std::int64_t& groupId) {
    if (auto refusal = needInt(params, "groupid", 1, maxId, groupId)) {
        return refusal;
    }
    if (!store.groupExists(groupId)) {
        return fail(codeNotFound, "分组不存在");
    }
    return std::nullopt;
}

// A text parameter: present, well-formed UTF-8, no control characters but tab and line breaks,
// and within [minUnits, maxUnits] UTF-16 units. Stored exactly as sent, never trimmed.
std::optional<Reply> needText(const RequestParams& params, const char* key, const std::string& label,
                              std::size_t minUnits, std::size_t maxUnits, std::string& out) {
    const std::string* value = params.text(key);
    if (!value) {
        return fail(codeBadParameter, std::string("缺少参数：") + key);
    }
    if (!TextRules::isValidUtf8(*value) || TextRules::hasForbiddenControl(*value)) {
        return fail(codeBadParameter, label + "含有无效字符");
    }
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

std::string mediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    type = std::string(TextRules::trimBlanks(type));
    for (char& c : type) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return type;
}

// The session token from a Cookie header; empty when there is none.
std::string sessionToken(const std::string& cookieHeader) {
    std::string_view rest(cookieHeader);
    const std::string_view name = TallyService::sessionCookieName;
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view pair = TextRules::trimBlanks(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            return std::string(pair.substr(eq + 1));
        }
    }
    return {};
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            const std::string_view line =
                TextRules::trimWhiteSpace(std::string_view(text).substr(start, i - start));
            if (!line.empty()) {
                lines.emplace_back(line);
            }
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') {
                ++i; // CR LF is one line break
            }
            start = i + 1;
        }
    }
    return lines;
}

bool readSide(std::string_view text, int& out) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

} // namespace

// Every operation of the web API. Only the liveness check and the security code itself are
// open without a session.
const TallyService::Route* TallyService::findRoute(std::string_view name) {
    using S = TallyService;
    static const std::array<Route, 39> table{{
        {"heartbeatServerStateApi", "GET", false, &S::heartbeat},
        {"verifySecodeApi", "POST", false, &S::verifySecode},
        {"tallyListByPageApi", "GET", true, &S::tallyListByPage},
        {"tallyListByGroupIDApi", "GET", true, &S::tallyListByGroupID},
        {"tallyListByExpireApi", "GET", true, &S::tallyListByExpire},
        {"tallyListByStateApi", "GET", true, &S::tallyListByState},
        {"tallyListByOpenApi", "GET", true, &S::tallyListByOpen},
        {"deleteTallyByGroupIDApi", "DELETE", true, &S::deleteTallyByGroupID},
        {"deleteTallyByExpireApi", "DELETE", true, &S::deleteTallyByExpire},
        {"deleteTallyByOpenApi", "DELETE", true, &S::deleteTallyByOpen},
        {"deleteTallyByStateApi", "DELETE", true, &S::deleteTallyByState},
        {"updateStateByGroupIDAndUIDApi", "PUT", true, &S::updateStateByGroupIDAndUID},
        {"deleteTallyApi", "DELETE", true, &S::deleteTally},
        {"updateOpenApi", "PUT", true, &S::updateOpen},
        {"updateEndtimeApi", "PUT", true, &S::updateEndtime},
        {"updateStateApi", "PUT", true, &S::updateState},
        {"updateGroupIDByIDApi", "PUT", true, &S::updateGroupIDByID},
        {"updateHintApi", "PUT", true, &S::updateHint},
        {"updateRemarkApi", "PUT", true, &S::updateRemark},
        {"queryTallyApi", "GET", true, &S::queryTally},
        {"searchTallyApi", "GET", true, &S::searchTally},
        {"groupListApi", "GET", true, &S::groupList},
        {"insertGroupApi", "POST", true, &S::insertGroup},
        {"updateGroupNameApi", "PUT", true, &S::updateGroupName},
        {"deleteGroupApi", "DELETE", true, &S::deleteGroup},
        {"insertTallyApi", "POST", true, &S::insertTally},
        {"batchDeleteTallyApi", "POST", true, &S::batchDeleteTally},
        {"queryCommonApi", "GET", true, &S::queryCommon},
        {"updateCommonEndtipApi", "PUT", true, &S::updateCommonEndtip},
        {"queryNoticeApi", "GET", true, &S::queryNotice},
        {"updateNoticeApi", "PUT", true, &S::updateNotice},
        {"queryNoticeGroupByGroupIDApi", "GET", true, &S::queryNoticeGroupByGroupID},
        {"updateNoticeGroupApi", "PUT", true, &S::updateNoticeGroup},
        {"queryJumpApi", "GET", true, &S::queryJump},
        {"updateJumpApi", "PUT", true, &S::updateJump},
        {"queryJumpGroupByGroupIDApi", "GET", true, &S::queryJumpGroupByGroupID},
        {"updateJumpGroupApi", "PUT", true, &S::updateJumpGroup},
        {"updateCommonTitleApi", "PUT", true, &S::updateCommonTitle},
        {"launchListApi", "GET", true, &S::launchList},
    }};
    for (const Route& route : table) {
        if (route.name == name) {
            return &route;
        }
    }
    return nullptr;
}

TallyService::TallyService() = default;
TallyService::~TallyService() = default;

std::int64_t TallyService::now() const {
    if (m_settings.clock) {
        return m_settings.clock();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void TallyService::log(const std::string& line) const {
    std::lock_guard lock(m_logMutex);
    if (m_settings.logSink) {
        m_settings.logSink(line);
    } else {
        std::cerr << "tally-service: " << line << std::endl;
    }
}

bool TallyService::open(const Settings& settings, std::string& error) {
    m_settings = settings;
    if (m_settings.pageSize < 1 || m_settings.pageSize > 1000) {
        error = "page size must lie between 1 and 1000";
        return false;
    }
    if (m_settings.kdfIterations < 1) {
        error = "the key derivation needs at least one iteration";
        return false;
    }
    if (!m_db.open(m_settings.databasePath, error)) {
        return false;
    }
    try {
        m_store = std::make_unique<TallyStore>(m_db);
        m_vault = std::make_unique<SecodeVault>(m_db, m_writerMutex, m_settings.kdfIterations);
        m_store->createSchema();
        m_vault->createSchema();
        if (!m_vault->isSet()) {
            if (!m_settings.initialSecode) {
                error = "no security code is set yet: start once with --secode-file FILE";
                return false;
            }
            if (!SecodeVault::isWellFormed(*m_settings.initialSecode) ||
                !m_vault->set(*m_settings.initialSecode)) {
                error = "the security code must be exactly four digits";
                return false;
            }
            log("security code set");
        } else if (m_settings.initialSecode) {
            log("a security code is already set; the one given now is ignored");
        }
        if (m_settings.seedDemo) {
            if (DemoSeeder::seed(*m_store, now())) {
                log("demo data added");
            }
        }
        m_readers = std::make_unique<StoreReaderPool>(m_settings.databasePath);
        m_readers->acquire(); // a file the writer can use but a reader cannot fails here, not later
    } catch (const std::exception& e) {
        error = std::string("cannot use database ") + m_settings.databasePath + ": " + e.what();
        return false;
    }
    return true;
}

ServiceAnswer TallyService::envelope(int status, Reply reply) {
    nlohmann::json body = {{"code", reply.code}, {"message", reply.message}};
    if (!reply.data.is_null()) {
        body["data"] = std::move(reply.data);
    }
    ServiceAnswer answer;
    answer.status = status;
    std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (reply.dataPieces.empty()) {
        answer.body.push_back(std::move(text));
    } else {
        // The long text is not copied: the head goes in front of its pieces, the close after.
        text.back() = ',';
        text += "\"data\":";
        answer.body.reserve(reply.dataPieces.size() + 2);
        answer.body.push_back(std::move(text));
        for (std::string& piece : reply.dataPieces) {
            answer.body.push_back(std::move(piece));
        }
        answer.body.emplace_back("}");
    }
    answer.setCookie = std::move(reply.setCookie);
    return answer;
}

bool TallyService::hasSession(const ServiceRequest& request) {
    const std::string token = sessionToken(request.cookie);
    return !token.empty() && m_sessions.isValid(token, now());
}

std::optional<ServiceAnswer> TallyService::outsideService(const std::string& path, const std::string& query,
                                                          const ServiceRequest& request) {
    if (path == "/") {
        // The app's "官网" row points here when it is run against the stand-in: a small page, so
        // that the link leads somewhere real.
        ServiceAnswer answer;
        answer.contentType = "text/html; charset=utf-8";
        answer.body.emplace_back("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                                 "<title>授权码服务</title></head><body>"
                                 "<h1>授权码服务</h1>"
                                 "<p>这是在本机运行的授权码服务替身，供应用在本地试用和测试。</p>"
                                 "<p>应用的接口位于 /auth/ 之下。</p>"
                                 "</body></html>\n");
        return answer;
    }
    if (path == "/cityjson") {
        // The address lookup answers a line of script; the app cuts the JSON out of it.
        nlohmann::json where = {{"cip", request.peerAddress}, {"cid", "00"}, {"cname", "本机"}};
        ServiceAnswer answer;
        answer.contentType = "application/javascript; charset=utf-8";
        answer.body.push_back("var returnCitySN = " + where.dump() + ";");
        return answer;
    }
    // "/W/H/" with an optional "random=N": a generated picture of that size.
    const auto size = pictureSize(path);
    if (!size) {
        return std::nullopt;
    }
    const auto [width, height] = *size;
    std::int64_t seed = 0;
    const std::optional<RequestParams> params = RequestParams::parse(query);
    if (!params || (params->has("random") && !params->integer("random", 0, 999))) {
        return envelope(400, fail(codeBadParameter, "参数不正确：random"));
    }
    if (params->has("random")) {
        seed = *params->integer("random", 0, 999);
    }
    std::optional<std::string> jpeg = JpegImage::gradient(width, height, static_cast<int>(seed));
    if (!jpeg) {
        return envelope(400, fail(codeBadParameter, "图片尺寸不正确"));
    }
    ServiceAnswer answer;
    answer.contentType = "image/jpeg";
    answer.body.push_back(std::move(*jpeg));
    return answer;
}

std::optional<std::pair<int, int>> TallyService::pictureSize(const std::string& path) {
    if (path.size() < 5 || path.front() != '/' || path.back() != '/') {
        return std::nullopt;
    }
    const std::string_view inner = std::string_view(path).substr(1, path.size() - 2);
    const std::size_t slash = inner.find('/');
    int width = 0;
    int height = 0;
    if (slash == std::string_view::npos || !readSide(inner.substr(0, slash), width) ||
        !readSide(inner.substr(slash + 1), height)) {
        return std::nullopt;
    }
    return std::pair(width, height);
}

TallyService::Target TallyService::readTarget(const std::string& target) {
    Target result;
    const std::size_t question = target.find('?');
    result.path = target.substr(0, question);
    result.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    // The app joins a base URL ending in "/" with paths beginning with "/": one extra slash.
    if (result.path.rfind("//", 0) == 0) {
        result.path.erase(0, 1);
    }
    constexpr std::string_view prefix = "/auth/";
    if (result.path.rfind(prefix, 0) == 0) {
        result.route = findRoute(std::string_view(result.path).substr(prefix.size()));
    }
    return result;
}

std::string TallyService::sessionKey(const ServiceRequest& request) {
    const std::string token = sessionToken(request.cookie);
    return token.empty() ? std::string() : m_sessions.keyOf(token, now());
}

TallyService::Lane TallyService::laneOf(const ServiceRequest& request) {
    const Target target = readTarget(request.target);
    const Route* route = target.route;
    if (!route && request.method == "GET" && target.path.rfind("/auth/", 0) != 0 &&
        pictureSize(target.path)) {
        return Lane::Picture;
    }
    if (!route || route->method != request.method || (route->needsSession && !hasSession(request))) {
        return Lane::Immediate;
    }
    if (route->handler == &TallyService::searchTally) {
        return Lane::Search;
    }
    if (route->handler == &TallyService::tallyListByPage) {
        const std::optional<RequestParams> params = RequestParams::parse(target.query);
        const std::optional<std::int64_t> page =
            params ? params->integer("pageNum", 1, 1'000'000) : std::nullopt;
        return page && (*page - 1) * m_settings.pageSize >= deepPageOffset ? Lane::DeepPage : Lane::Immediate;
    }
    if (route->handler == &TallyService::verifySecode) {
        return Lane::SecurityCode;
    }
    if (route->method != "GET") {
        return Lane::Write;
    }
    // The filter lists have no upper bound; every other read is a page, a record or a short list.
    constexpr std::array<Handler, 4> longLists{
        &TallyService::tallyListByGroupID, &TallyService::tallyListByExpire, &TallyService::tallyListByState,
        &TallyService::tallyListByOpen};
    return std::find(longLists.begin(), longLists.end(), route->handler) != longLists.end() ? Lane::LongAnswer
                                                                                            : Lane::Immediate;
}

ServiceAnswer TallyService::handle(const ServiceRequest& request) {
    const Target target = readTarget(request.target);
    const std::string& path = target.path;
    if (path.rfind("/auth/", 0) != 0) {
        if (request.method == "GET") {
            if (auto answer = outsideService(path, target.query, request)) {
                return *answer;
            }
        }
        log(request.method + " " + path + " -> 404");
        return envelope(404, fail(codeUnknownPath, "接口不存在"));
    }
    const Route* route = target.route;
    if (!route) {
        log(request.method + " " + path + " -> 404");
        return envelope(404, fail(codeUnknownPath, "接口不存在"));
    }
    if (route->method != request.method) {
        log(request.method + " " + path + " -> 405");
        return envelope(405, fail(codeWrongMethod, "请求方法不正确"));
    }

    Reply reply;
    if (route->needsSession && !hasSession(request)) {
        reply = fail(codeNoSession, "请先验证安全码");
    } else {
        std::optional<RequestParams> params;
        const bool hasBody = request.method == "POST" || request.method == "PUT";
        const std::string type = mediaType(request.contentType);
        std::string refusal = "请求参数格式不正确";
        if (route->handler == &TallyService::batchDeleteTally) {
            if (type == "application/json") {
                JsonBodyParams body = JsonBodyParams::read(request.body);
                if (!body.repeatedKey.empty()) {
                    // A key of any length comes back named by its first bytes only.
                    refusal = "参数重复：" + body.repeatedKey.substr(0, 64);
                } else if (body.params && body.params->has("tallys")) {
                    params = std::move(body.params);
                }
            }
        } else if (!hasBody) {
            params = RequestParams::parse(target.query);
        } else if (request.body.empty() || type == "application/x-www-form-urlencoded") {
            params = RequestParams::parse(request.body);
        }
        if (!params) {
            reply = fail(codeBadParameter, refusal);
        } else {
            try {
                reply = dispatch(*route, *params);
            } catch (const std::exception& e) {
                log(request.method + " " + path + " failed: " + e.what());
                return envelope(500, fail(codeInternal, "服务器内部错误，请稍后再试"));
            }
        }
    }
    // Method, path and result code only: bodies and queries may carry the security code.
    log(request.method + " " + path + " -> " + std::to_string(reply.code));
    return envelope(200, std::move(reply));
}

TallyService::Reply TallyService::dispatch(const Route& route, const RequestParams& params) {
    // The security code is a POST but keeps its own short turns on the writer, so that the slow
    // hash of one try does not hold up every change.
    const bool changes = route.method != "GET" && route.handler != &TallyService::verifySecode;
    if (changes) {
        std::lock_guard lock(m_writerMutex);
        return (this->*(route.handler))(params, *m_store);
    }
    StoreReaderPool::Lease reader = m_readers->acquire();
    Reply reply;
    reader.database().readTransaction([&] { reply = (this->*(route.handler))(params, reader.store()); });
    return reply;
}

// ---------------------------------------------------------------- security code and liveness

Reply TallyService::heartbeat(const RequestParams&, TallyStore&) {
    return ok("服务正常", nlohmann::json{{"time", TimeText::format(now())}});
}

Reply TallyService::verifySecode(const RequestParams& params, TallyStore&) {
    const std::string* candidate = params.text("secode");
    const SecodeVault::Verdict verdict = m_vault->verify(candidate ? *candidate : std::string(), now());
    switch (verdict.result) {
    case SecodeVault::Result::Locked:
        return fail(codeLocked, "安全码错误次数过多，请 " + lockWaitText(verdict.waitSeconds) + "后再试");
    case SecodeVault::Result::Refused:
        if (verdict.waitSeconds > 0) {
            return fail(codeLocked, "安全码错误次数过多，请 " + lockWaitText(verdict.waitSeconds) + "后再试");
        }
        return fail(codeBadParameter, "安全码错误，还可尝试 " + std::to_string(verdict.triesLeft) + " 次");
    case SecodeVault::Result::Accepted:
        break;
    }
    const std::optional<std::string> token = m_sessions.open(now());
    if (!token) {
        return fail(codeInternal, "服务器内部错误，请稍后再试");
    }
    Reply reply = ok("验证成功", nlohmann::json::object());
    reply.setCookie =
        std::string(sessionCookieName) + "=" + *token + "; Path=/; HttpOnly; Secure; SameSite=Strict";
    return reply;
}

// ---------------------------------------------------------------- lists

Reply TallyService::tallyListByPage(const RequestParams& params, TallyStore& store) {
    std::int64_t page = 0;
    if (auto refusal = needInt(params, "pageNum", 1, 1'000'000, page)) {
        return *refusal;
    }
    const std::int64_t size = m_settings.pageSize;
    nlohmann::json data = {{"list", store.codePage((page - 1) * size, size, now())},
                           {"total", store.codeCount()},
                           {"pageNum", page},
                           {"pageSize", size}};
    return ok("加载成功", std::move(data));
}

Reply TallyService::tallyListByGroupID(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    return okPieces("查询成功", store.codesByGroup(groupId, now()));
}

Reply TallyService::tallyListByExpire(const RequestParams&, TallyStore& store) {
    return okPieces("查询成功", store.codesExpired(now()));
}

Reply TallyService::tallyListByState(const RequestParams& params, TallyStore& store) {
    std::int64_t state = 0;
    if (auto refusal = needInt(params, "state", 0, 1, state)) {
        return *refusal;
    }
    return okPieces("查询成功", store.codesByState(state, now()));
}

Reply TallyService::tallyListByOpen(const RequestParams& params, TallyStore& store) {
    std::int64_t open = 0;
    if (auto refusal = needInt(params, "open", 0, 1, open)) {
        return *refusal;
    }
    return okPieces("查询成功", store.codesByOpen(open, now()));
}

Reply TallyService::searchTally(const RequestParams& params, TallyStore& store) {
    std::string key;
    if (auto refusal = needText(params, "key", "搜索内容", 1, 50, key)) {
        return *refusal;
    }
    return ok("搜索成功", store.searchCodes(key, searchLimit, now()));
}

Reply TallyService::queryTally(const RequestParams& params, TallyStore& store) {
    std::int64_t id = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    std::optional<nlohmann::json> code = store.code(id, now());
    if (!code) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("加载成功", std::move(*code));
}

// ---------------------------------------------------------------- deletes by criterion

namespace {

Reply deleted(int count) {
    if (count == 0) {
        return ok("没有符合条件的授权码", nlohmann::json::object());
    }
    return ok("删除成功，共删除 " + std::to_string(count) + " 个授权码", nlohmann::json::object());
}

} // namespace

Reply TallyService::deleteTallyByGroupID(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    return deleted(store.deleteByGroup(groupId));
}

Reply TallyService::deleteTallyByExpire(const RequestParams&, TallyStore& store) {
    return deleted(store.deleteExpired(now()));
}

Reply TallyService::deleteTallyByOpen(const RequestParams& params, TallyStore& store) {
    std::int64_t open = 0;
    if (auto refusal = needInt(params, "open", 0, 1, open)) {
        return *refusal;
    }
    return deleted(store.deleteByOpen(open));
}

Reply TallyService::deleteTallyByState(const RequestParams& params, TallyStore& store) {
    std::int64_t state = 0;
    if (auto refusal = needInt(params, "state", 0, 1, state)) {
        return *refusal;
    }
    return deleted(store.deleteByState(state));
}

Reply TallyService::updateStateByGroupIDAndUID(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    std::int64_t state = 0;
    if (auto refusal = needInt(params, "groupid", 1, maxId, groupId)) {
        return *refusal;
    }
    // The app only ever resets a group to "unused"; marking a whole group used is no operation
    // of ours.
    if (auto refusal = needInt(params, "state", 0, 0, state)) {
        return *refusal;
    }
    if (!store.groupExists(groupId)) {
        return fail(codeNotFound, "分组不存在");
    }
    const int count = store.resetStateByGroup(groupId);
    return ok("还原成功，共还原 " + std::to_string(count) + " 个授权码", nlohmann::json::array());
}

// ---------------------------------------------------------------- one code

Reply TallyService::codeUpdate(const RequestParams& params, const char* key, std::int64_t min,
                               std::int64_t max, const std::function<bool(std::int64_t, std::int64_t)>& apply,
                               const char* success) {
    std::int64_t id = 0;
    std::int64_t value = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, key, min, max, value)) {
        return *refusal;
    }
    if (!apply(id, value)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok(success, nlohmann::json::array());
}

Reply TallyService::deleteTally(const RequestParams& params, TallyStore& store) {
    std::int64_t id = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (store.deleteCode(id) == 0) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("删除成功", nlohmann::json::array());
}

Reply TallyService::updateOpen(const RequestParams& params, TallyStore& store) {
    return codeUpdate(
        params, "open", 0, 1,
        [&store](std::int64_t id, std::int64_t open) { return store.setOpen(id, open); }, "修改成功");
}

Reply TallyService::updateState(const RequestParams& params, TallyStore& store) {
    return codeUpdate(
        params, "state", 0, 1,
        [this, &store](std::int64_t id, std::int64_t state) { return store.setState(id, state, now()); },
        "修改成功");
}

Reply TallyService::updateGroupIDByID(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    return codeUpdate(
        params, "groupid", 1, maxId,
        [&store](std::int64_t id, std::int64_t g) { return store.setGroup(id, g); }, "更换成功");
}

Reply TallyService::updateEndtime(const RequestParams& params, TallyStore& store) {
    std::int64_t id = 0;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    const std::string* text = params.text("endtime");
    if (!text) {
        return fail(codeBadParameter, "缺少参数：endtime");
    }
    const std::optional<std::int64_t> endtime = TimeText::parse(*text);
    if (!endtime) {
        return fail(codeBadParameter, "到期时间格式不正确，应为 yyyy-MM-dd HH:mm:ss");
    }
    if (!store.setEndtime(id, *endtime)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("修改成功", nlohmann::json::array());
}

Reply TallyService::updateHint(const RequestParams& params, TallyStore& store) {
    std::int64_t id = 0;
    std::string hint;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (auto refusal = needText(params, "hint", "提示语", 0, 50, hint)) {
        return *refusal;
    }
    if (!store.setHint(id, hint)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("修改成功", nlohmann::json::array());
}

Reply TallyService::updateRemark(const RequestParams& params, TallyStore& store) {
    std::int64_t id = 0;
    std::string remark;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (auto refusal = needText(params, "remark", "备注", 0, 50, remark)) {
        return *refusal;
    }
    if (!store.setRemark(id, remark)) {
        return fail(codeNotFound, "授权码不存在");
    }
    return ok("修改成功", nlohmann::json::array());
}

// ---------------------------------------------------------------- generation and batch delete

Reply TallyService::insertTally(const RequestParams& params, TallyStore& store) {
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
    if (params.has("hint")) {
        if (auto refusal = needText(params, "hint", "提示语", 0, 50, hint)) {
            return *refusal;
        }
    }
    if (!store.groupExists(groupId)) {
        return fail(codeNotFound, "分组不存在");
    }
    std::optional<nlohmann::json> codes =
        store.generate(*unit, duration, count, groupId, mark == 1, hint, now());
    if (!codes) {
        return fail(codeInternal, "生成失败，请稍后再试");
    }
    // The count is read before the list moves into the answer: the order in which a call's
    // arguments are built is not fixed, and a moved-from list counts 0.
    std::string message = "成功生成 " + std::to_string(codes->size()) + " 个授权码";
    return ok(std::move(message), std::move(*codes));
}

Reply TallyService::batchDeleteTally(const RequestParams& params, TallyStore& store) {
    const std::string* text = params.text("tallys");
    if (!text) {
        return fail(codeBadParameter, "缺少参数：tallys");
    }
    if (!TextRules::isValidUtf8(*text) || TextRules::hasForbiddenControl(*text)) {
        return fail(codeBadParameter, "授权码含有无效字符");
    }
    const std::vector<std::string> lines = splitLines(*text);
    if (lines.empty()) {
        return Reply{codeBadParameter, "输入内容不能为空", nlohmann::json::array(), {}, {}};
    }
    if (lines.size() > batchLineLimit) {
        return Reply{codeBadParameter,
                     "一次最多删除 " + std::to_string(batchLineLimit) + " 个授权码",
                     nlohmann::json::array(),
                     {},
                     {}};
    }
    const std::vector<TallyStore::BatchResult> results = store.batchDelete(lines);
    // Up to 10,000 results: written as JSON text directly rather than as as many JSON objects.
    // Keys in the order the JSON library writes them.
    std::string data;
    data.reserve(lines.size() * 64);
    data.push_back('[');
    std::size_t deletedCount = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i > 0) {
            data.push_back(',');
        }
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
    return okPieces("批量删除完成：成功 " + std::to_string(deletedCount) + " 个，失败 " +
                        std::to_string(lines.size() - deletedCount) + " 个",
                    {std::move(data)});
}

// ---------------------------------------------------------------- groups

Reply TallyService::groupList(const RequestParams&, TallyStore& store) {
    return ok("加载成功", store.groups());
}

Reply TallyService::insertGroup(const RequestParams& params, TallyStore& store) {
    std::string name;
    if (auto refusal = needText(params, "name", "分组名称", 1, 10, name)) {
        return *refusal;
    }
    const std::optional<std::int64_t> id = store.insertGroup(name);
    if (!id) {
        return fail(codeConflict, "分组名称已存在");
    }
    return ok("新增成功", nlohmann::json::array({{{"id", *id}, {"name", name}}}));
}

Reply TallyService::updateGroupName(const RequestParams& params, TallyStore& store) {
    std::int64_t id = 0;
    std::string name;
    if (auto refusal = needInt(params, "id", 1, maxId, id)) {
        return *refusal;
    }
    if (auto refusal = needText(params, "name", "分组名称", 1, 10, name)) {
        return *refusal;
    }
    switch (store.renameGroup(id, name)) {
    case TallyStore::RenameResult::NoSuchGroup:
        return fail(codeNotFound, "分组不存在");
    case TallyStore::RenameResult::NameTaken:
        return fail(codeConflict, "分组名称已存在");
    case TallyStore::RenameResult::Renamed:
        break;
    }
    return ok("修改成功", nlohmann::json::array({{{"id", id}, {"name", name}}}));
}

Reply TallyService::deleteGroup(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    // Codes are never deleted as a side effect: the customer empties the group first.
    const std::int64_t codes = store.codesInGroup(groupId);
    if (codes > 0) {
        return fail(codeConflict,
                    "该分组还有 " + std::to_string(codes) + " 个授权码，请先删除分组内的授权码");
    }
    store.deleteGroup(groupId);
    return ok("删除成功", nlohmann::json::object());
}

// ---------------------------------------------------------------- settings

Reply TallyService::queryCommon(const RequestParams&, TallyStore& store) {
    return ok("加载成功", store.common());
}

Reply TallyService::updateCommonEndtip(const RequestParams& params, TallyStore& store) {
    std::int64_t endtip = 0;
    if (auto refusal = needInt(params, "endtip", 0, 1, endtip)) {
        return *refusal;
    }
    store.setEndtip(endtip);
    return ok(endtip == 1 ? "已开启" : "已关闭", nlohmann::json::object());
}

Reply TallyService::updateCommonTitle(const RequestParams& params, TallyStore& store) {
    std::string title;
    if (auto refusal = needText(params, "title", "标题", 1, 50, title)) {
        return *refusal;
    }
    store.setTitle(title);
    return ok("修改成功", nlohmann::json::array());
}

Reply TallyService::saveNotice(TallyStore& store, std::int64_t groupId, const RequestParams& params) {
    TallyStore::Notice notice;
    if (auto refusal = needText(params, "content", "公告内容", 1, 100, notice.content)) {
        return *refusal;
    }
    if (auto refusal = needText(params, "url", "跳转路径", 0, 200, notice.url)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, "state", 0, 1, notice.state)) {
        return *refusal;
    }
    if (auto refusal = needInt(params, "compel", 0, 1, notice.compel)) {
        return *refusal;
    }
    store.setNotice(groupId, notice);
    return ok("更新成功", nlohmann::json::object());
}

Reply TallyService::saveJump(TallyStore& store, std::int64_t groupId, const RequestParams& params) {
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

Reply TallyService::queryNotice(const RequestParams&, TallyStore& store) {
    std::optional<nlohmann::json> notice = store.notice(0);
    return notice ? ok("加载成功", std::move(*notice)) : fail(codeNotFound, "尚未设置公告");
}

Reply TallyService::updateNotice(const RequestParams& params, TallyStore& store) {
    return saveNotice(store, 0, params);
}

Reply TallyService::queryNoticeGroupByGroupID(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    std::optional<nlohmann::json> notice = store.notice(groupId);
    return notice ? ok("加载成功", std::move(*notice)) : fail(codeNotFound, "尚未设置公告");
}

Reply TallyService::updateNoticeGroup(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    return saveNotice(store, groupId, params);
}

Reply TallyService::queryJump(const RequestParams&, TallyStore& store) {
    std::optional<nlohmann::json> jump = store.jump(0);
    return jump ? ok("加载成功", std::move(*jump)) : fail(codeNotFound, "尚未设置跳转");
}

Reply TallyService::updateJump(const RequestParams& params, TallyStore& store) {
    return saveJump(store, 0, params);
}

Reply TallyService::queryJumpGroupByGroupID(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    std::optional<nlohmann::json> jump = store.jump(groupId);
    return jump ? ok("加载成功", std::move(*jump)) : fail(codeNotFound, "尚未设置跳转");
}

Reply TallyService::updateJumpGroup(const RequestParams& params, TallyStore& store) {
    std::int64_t groupId = 0;
    if (auto refusal = needGroup(params, store, groupId)) {
        return *refusal;
    }
    return saveJump(store, groupId, params);
}

Reply TallyService::launchList(const RequestParams&, TallyStore& store) {
    return ok("加载成功", store.launches());
}

} // namespace tally::service
