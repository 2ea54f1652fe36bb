/*
 * The front of the service. open sets up the writer connection, the store, the security code vault
 * and the reader pool, and must succeed before any request arrives. laneOf and bodyAdmission sort
 * requests before their bodies are read. handle sends paths outside /auth/ to the outside services
 * and /auth/ routes to operations after it checks method, session and parameters. dispatch runs
 * changes on the writer's store under the writer mutex and runs reads on a pooled snapshot, which
 * stays alive while a streamed answer is being sent.
 */
#include "service/TallyService.h"

#include "service/AccessOperations.h"
#include "service/CodeBulkOperations.h"
#include "service/CodeListOperations.h"
#include "service/DemoSeeder.h"
#include "service/JsonBodyParams.h"
#include "service/OperationTable.h"
#include "service/OutsideServices.h"
#include "service/SessionCookie.h"
#include "service/SqliteError.h"
#include "service/TextRules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>

namespace tally::service {

using namespace operations;

namespace {

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string mediaType(const std::string& contentType) {
    // Takes the text before any ';', trims it and lowers it: "Application/JSON; charset=utf-8"
    // becomes "application/json". With no ';', find returns npos and substr keeps the whole
    // string.
    std::string type = contentType.substr(0, contentType.find(';'));
    type = std::string(TextRules::trimBlanks(type));
    for (char& c : type) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return type;
}

} // namespace

TallyService::TallyService() = default;
TallyService::~TallyService() = default;

std::int64_t TallyService::now() const {
    // open fills in the clock; before that, the system clock is used.
    return m_settings.clock ? m_settings.clock() : systemNow();
}

void TallyService::log(const std::string& line) const {
    // One lock for both sinks keeps lines from concurrent requests from running into each other.
    std::lock_guard lock(m_logMutex);
    if (m_settings.logSink) {
        m_settings.logSink(line);
    } else {
        std::cerr << "tally-service: " << line << std::endl;
    }
}

bool TallyService::open(const Settings& settings, std::string& error) {
    m_settings = settings;
    if (!m_settings.clock) {
        m_settings.clock = systemNow; // the operations read the time through it
    }
    // The page size must lie between 1 and 1000.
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
    // Replaces the 5 s wait the connection got when it was opened.
    m_db.setBusyWait(m_settings.busyWait);
    try {
        m_store = std::make_unique<TallyStore>(m_db);
        m_vault = std::make_unique<SecodeVault>(m_db, m_writerMutex, m_settings.kdfIterations);
        // The schemas must exist before isSet can look for a stored code.
        m_store->createSchema();
        m_vault->createSchema();
        if (!m_vault->isSet()) {
            if (!m_settings.initialSecode) {
                error = "no security code is set yet: start once with --secode-file FILE";
                return false;
            }
            // A code that is not well formed never reaches set; a failing set gets the same
            // message.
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
        // The pool opens its readers on the path only now, after the writer has created the file
        // and the schema.
        m_readers = std::make_unique<StoreReaderPool>(m_settings.databasePath);
        // The lease ends at once, so this first reader waits in the pool for the first read.
        m_readers->acquire(); // a file the writer can use but a reader cannot fails
                              // here, not later
    } catch (const std::exception& e) {
        // Any exception here, a SqliteError from the pool among them, becomes the error text.
        error = std::string("cannot use database ") + m_settings.databasePath + ": " + e.what();
        return false;
    }
    return true;
}

bool TallyService::hasSession(const ServiceRequest& request) {
    const std::string token = sessionToken(request.cookie);
    // An empty token skips the registry lookup.
    return !token.empty() && m_sessions.isValid(token, now());
}

std::string TallyService::sessionKey(const ServiceRequest& request) {
    const std::string token = sessionToken(request.cookie);
    return token.empty() ? std::string() : m_sessions.keyOf(token, now());
}

TallyService::BodyAdmission TallyService::bodyAdmission(const ServiceRequest& head) {
    const Route* route = readTarget(head.target).route;
    // Only the verifySecode route with its own method gets the login allowance; every other body
    // needs a live session and is refused without one.
    if (route && route->operation == &verifySecode && route->method == head.method) {
        return BodyAdmission::LoginAllowance;
    }
    return hasSession(head) ? BodyAdmission::SharedBudget : BodyAdmission::Refused;
}

TallyService::Lane TallyService::laneOf(const ServiceRequest& request) {
    const Target target = readTarget(request.target);
    const Route* route = target.route;
    // Picture lane: a GET with no route, outside /auth/, for a path pictureSize accepts.
    if (!route && request.method == "GET" && target.path.rfind("/auth/", 0) != 0 &&
        OutsideServices::pictureSize(target.path)) {
        return Lane::Picture;
    }
    // An unknown route, a wrong method or a missing session is answered by handle without store
    // work, so it takes no queue.
    if (!route || route->method != request.method || (route->needsSession && !hasSession(request))) {
        return Lane::Immediate;
    }
    if (route->operation == &searchTally) {
        return Lane::Search;
    }
    if (route->operation == &tallyListByPage) {
        const std::optional<RequestParams> params = RequestParams::parse(target.query);
        // With a page size of 20, pageNum 3 skips (3 - 1) * 20 = 40 rows, and the page is deep
        // once that offset reaches deepPageOffset; a pageNum that is missing or outside 1 to
        // 1,000,000 stays immediate.
        const std::optional<std::int64_t> page =
            params ? params->integer("pageNum", 1, 1'000'000) : std::nullopt;
        return page && (*page - 1) * m_settings.pageSize >= deepPageOffset ? Lane::DeepPage : Lane::Immediate;
    }
    if (route->operation == &verifySecode) {
        return Lane::SecurityCode;
    }
    // Every non-GET other than verifySecode changes the store.
    if (route->method != "GET") {
        return Lane::Write;
    }
    // The filter lists have no upper bound; every other read is a page, a record or a short
    // list.
    constexpr std::array<Operation, 4> longLists{&tallyListByGroupID, &tallyListByExpire, &tallyListByState,
                                                 &tallyListByOpen};
    return std::find(longLists.begin(), longLists.end(), route->operation) != longLists.end()
               ? Lane::LongAnswer
               : Lane::Immediate;
}

ServiceAnswer TallyService::handle(const ServiceRequest& request) {
    const Target target = readTarget(request.target);
    const std::string& path = target.path;
    // Anything outside /auth/ is either a GET one of the outside services answers or a 404.
    if (path.rfind("/auth/", 0) != 0) {
        if (request.method == "GET") {
            if (auto answer = OutsideServices::answer(path, target.query, request)) {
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
    // The path is known but the method is not its own: 405.
    if (route->method != request.method) {
        log(request.method + " " + path + " -> 405");
        return envelope(405, fail(codeWrongMethod, "请求方法不正确"));
    }

    Reply reply;
    // A missing session is still answered with HTTP 200; the reply's own code tells the client.
    if (route->needsSession && !hasSession(request)) {
        reply = fail(codeNoSession, "请先验证安全码");
    } else {
        std::optional<RequestParams> params;
        const bool hasBody = request.method == "POST" || request.method == "PUT";
        const std::string type = mediaType(request.contentType);
        std::string refusal = "请求参数格式不正确";
        // Bulk delete takes only a JSON body with a "tallys" key; another media type or a body
        // without that key leaves params empty and gets the bad-parameter refusal.
        if (route->operation == &batchDeleteTally) {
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
            // GET reads the query; POST and PUT read the body when it is empty or form-encoded;
            // any other media type leaves params empty.
            params = RequestParams::parse(target.query);
        } else if (request.body.empty() || type == "application/x-www-form-urlencoded") {
            params = RequestParams::parse(request.body);
        }
        if (!params) {
            reply = fail(codeBadParameter, refusal);
        } else {
            try {
                // A SqliteError's code decides the answer through storeFailureAnswer; any other
                // exception is a plain 500.
                reply = dispatch(*route, *params);
            } catch (const SqliteError& e) {
                log(request.method + " " + path + " failed: " + e.what());
                return storeFailureAnswer(e.code());
            } catch (const std::exception& e) {
                log(request.method + " " + path + " failed: " + e.what());
                return envelope(500, fail(codeInternal, "服务器内部错误，请稍后再试"));
            }
        }
    }
    // Method, path and result code only: bodies and queries may carry the security code.
    log(request.method + " " + path + " -> " + std::to_string(reply.code));
    // HTTP 200 whenever the operation ran or was refused; the outcome lives in reply.code.
    return envelope(200, std::move(reply));
}

Reply TallyService::dispatch(const Route& route, const RequestParams& params) {
    // The security code is a POST but keeps its own short turns on the writer, so that the slow
    // hash of one try does not hold up every change.
    const bool changes = route.method != "GET" && route.operation != &verifySecode;
    if (changes) {
        // The writer mutex is held for the whole operation, so changes never overlap; the vault
        // was built with the same mutex.
        std::lock_guard lock(m_writerMutex);
        const OperationContext context{*m_store, m_settings.clock, m_settings.pageSize, *m_vault, m_sessions};
        return route.operation(params, context);
    }
    // Shared, so the stream can keep the snapshot alive past this call.
    auto snapshot = std::make_shared<StoreReaderPool::Snapshot>(*m_readers);
    const OperationContext context{snapshot->store(), m_settings.clock, m_settings.pageSize, *m_vault,
                                   m_sessions};
    // Without a data stream the snapshot ends when dispatch returns, which ends the read
    // transaction and gives the reader back.
    Reply reply = route.operation(params, context);
    if (reply.dataStream) {
        reply.dataStream->holdWhileOpen(std::move(snapshot)); // read on while the answer is sent
    }
    return reply;
}

} // namespace tally::service
