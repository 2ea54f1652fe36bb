// tally-service under load and attack, as the real program over loopback HTTPS, over 100,000 codes
// (two groups of 50,000). 16 small clients send small reads (a page, a record, a liveness check):
//   - alone, and beside 16 clients of each other kind: fetching the 50,000-code list of a group
//     over and over, writing (remarks and states), searching (keys that match almost nothing, so
//     that each search reads the whole table), and fetching the largest picture allowed;
//     interleaved, 5 repetitions; the goal: the small reads' p99 beside each load at most 3 times
//     their p99 alone (medians of the repetitions);
//   - the service's peak memory while 16 and then 64 clients fetch the long list at once, and
//     while 64 fetch it beside 32 picture clients and 6 connections sending 16 MB heads that
//     never end: the goal is a peak under the ceiling that service/README.md states;
//   - the same beside 256 connections sending heads of tiny fields that never end and 10 JSON
//     bodies nested a mebibyte deep: the goal is again a peak under the ceiling;
//   - the owner's small change and security code from one address, alone and beside 48 bodies
//     trickled from another address (half of them without a session): goal at most 3 times;
//   - 300 connections of one session that each ask for the long list and then read one byte a
//     second: a new connection's liveness check must be answered within 2 s every time, and a
//     normal client's long list within 20 s;
//   - 128 mixed clients for 60 s (small reads, long lists, writes with known results, security
//     codes): the goal is no error, every write counted exactly, and an intact database. A long
//     list refused for now (503 with Retry-After: every slot taken and the wait in line ran out)
//     is the promised answer, not an error: the client waits as told and asks again, and the
//     refusals are counted apart;
//   - over 1,000,000 codes (a database of its own): the last page against the first (goal at
//     most 1.5x, medians of interleaved rounds), and the service's peak memory while 1 and then
//     64 clients fetch the state filter's list of 500,000 codes (about 280 MB each) at once.
// Run by hand:
//   bench_service [path/to/tally-service] [--soak-seconds N] [--repetitions N] [--slow-seconds N]
//                 [--only NAME,...] (memory, attack, latency, slow, soak, million; or million-pages
//                 alone)
// Every loop is bounded in count and in time and stops by itself.
#include "service/SqliteDatabase.h"
#include "service/SqliteStatement.h"
#include "service/TallyService.h"
#include "service/TallyStore.h"
#include "tests/service/HttpsTestClient.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#ifndef TALLY_SERVICE_BIN
#define TALLY_SERVICE_BIN "tally-service"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using tally::servicetest::HttpsTestClient;

constexpr int benchCodesPerGroup = 50'000;
constexpr int benchSmallClients = 16;
constexpr int benchSmallRequests = 300; // per small client and run
constexpr int benchLoadClients = 16;
constexpr const char* benchSecode = "2580";
constexpr double benchLatencyGoal = 3.0;
// What service/README.md states as the service's ceiling while long lists of this size are
// answered, whatever the number of clients (resident memory of the whole process).
constexpr double benchMemoryCeilingMb = 160;
constexpr double benchHeartbeatGoalMs = 2000;
constexpr double benchNormalListGoalMs = 20000;
// Why the mixed clients' long lists may be answered 503 (see soak).
// A refusal after the whole 60 s a request may wait in line means every one of the 3 long-answer
// slots stayed taken by lists being sent meanwhile (on a loaded machine a 22 MB list can take
// many seconds); one at once means the session already had 2 lists under way. Both are promised
// answers that the client retries after Retry-After, not faults.
constexpr const char* longListRefusalReason = "a wait of 60 s: all 3 long-answer slots stayed taken; a wait "
                                              "near 0 s: the session had 2 lists under way";

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Kibibytes of a /proc/PID/status field (VmRSS, VmHWM).
long statusKib(qint64 pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Peak memory from here on: the kernel's high-water mark, reset to the current size.
void resetPeak(qint64 pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// The schema and the security code, made by the service itself.
bool makeEmptyDatabase(const std::string& path) {
    tally::service::TallyService::Settings settings;
    settings.databasePath = path;
    settings.kdfIterations = 1000;
    settings.initialSecode = benchSecode;
    settings.logSink = [](const std::string&) {};
    std::string error;
    tally::service::TallyService service;
    if (!service.open(settings, error)) {
        std::fprintf(stderr, "cannot make the database: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool makeDatabase(const std::string& path) {
    if (!makeEmptyDatabase(path)) {
        return false;
    }
    std::string error;
    tally::service::SqliteDatabase db;
    if (!db.open(path, error)) {
        return false;
    }
    tally::service::TallyStore store(db);
    store.createSchema();
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    db.transaction([&] {
        for (const char* group : {"Large", "Other"}) {
            const std::int64_t groupId = *store.insertGroup(group);
            for (int i = 0; i < benchCodesPerGroup; ++i) {
                tally::service::TallyStore::NewCode code;
                code.tally = std::string(group) + "-" + std::to_string(i) + "-ABCDEFGHJKLMN";
                code.createtime = now - i;
                code.groupId = groupId;
                code.hint = "bench hint";
                code.remark = i % 3 == 0 ? "a remark of some length" : "";
                code.state = i % 2;
                store.insertCode(code);
            }
        }
    });
    return true;
}

struct Bench {
    std::string base;
    std::string ca;
    qint64 pid = 0;
    unsigned short port = 0;

    std::unique_ptr<HttpsTestClient> verifiedClient() const {
        auto client = std::make_unique<HttpsTestClient>(base, ca);
        if (client->send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode).code() !=
            0) {
            return nullptr;
        }
        return client;
    }
};

// What a group of clients saw: the small requests' latencies, errors, and how many long lists
// and writes were answered.
struct Figures {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    std::atomic<int> errors{0};
    std::atomic<int> longLists{0};
    std::atomic<int> longListsRefused{0}; // 503 with Retry-After, asked again
    std::vector<double> refusalWaitsS;    // how long each refused request had waited
    std::atomic<int> writes{0};
    void add(const std::vector<double>& mine) {
        std::lock_guard lock(mutex);
        latenciesMs.insert(latenciesMs.end(), mine.begin(), mine.end());
    }
};

// Counts an error and tells the first few.
void fault(Figures& figures, const std::string& what) {
    if (figures.errors++ < 5) {
        std::fprintf(stderr, "error: %s\n", what.substr(0, 200).c_str());
    }
}

// Whether the answer is a success; an error counted and told otherwise.
bool answered(const HttpsTestClient::Answer& answer, const std::string& what, Figures& figures) {
    if (answer.status == 200 && answer.code() == 0) {
        return true;
    }
    fault(figures, what + ": status " + std::to_string(answer.status) + ", " + answer.body);
    return false;
}

// One small client: page, record, liveness check in turn, `count` requests or until `deadline`.
void smallReads(const Bench& bench, int seed, int count, Clock::time_point deadline, Figures& figures) {
    auto client = bench.verifiedClient();
    if (!client) {
        fault(figures, "no session");
        return;
    }
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> page(1, 5000);
    std::uniform_int_distribution<int> id(1, 2 * benchCodesPerGroup);
    std::vector<double> mine;
    for (int i = 0; i < count && Clock::now() < deadline; ++i) {
        std::string target;
        switch (i % 3) {
        case 0:
            target = "//auth/tallyListByPageApi?pageNum=" + std::to_string(page(random));
            break;
        case 1:
            target = "//auth/queryTallyApi?id=" + std::to_string(id(random));
            break;
        default:
            target = "//auth/heartbeatServerStateApi";
        }
        const auto start = Clock::now();
        const auto answer = client->get(target);
        mine.push_back(msSince(start));
        answered(answer, target, figures);
    }
    figures.add(mine);
}

// One client, on one session, fetching the 50,000 codes of the first group, `count` times or
// until `stop` or `deadline`.
void longLists(const Bench& bench, int count, const std::atomic<bool>& stop, Figures& figures,
               Clock::time_point deadline = Clock::time_point::max()) {
    auto client = bench.verifiedClient();
    if (!client) {
        fault(figures, "no session");
        return;
    }
    client->setTimeout(300); // a long list may wait its turn behind many others
    for (int i = 0; i < count && !stop && Clock::now() < deadline; ++i) {
        const auto asked = Clock::now();
        const auto answer = client->sendUnparsed("GET", "//auth/tallyListByGroupIDApi?groupid=1");
        if (answer.status == 503 && !answer.retryAfter.empty()) {
            // No room for it now: the service says when to ask again, and the client does.
            ++figures.longListsRefused;
            {
                std::lock_guard lock(figures.mutex);
                figures.refusalWaitsS.push_back(msSince(asked) / 1000);
            }
            const auto retry = Clock::now() + std::chrono::seconds(std::atoi(answer.retryAfter.c_str()));
            while (Clock::now() < std::min(retry, deadline) && !stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            --i;
            continue;
        }
        // The whole list came back: the envelope closes the array of 50,000 records.
        const bool whole = answer.status == 200 && answer.body.rfind(R"({"code":0,)", 0) == 0 &&
                           answer.body.size() > 20'000'000 &&
                           answer.body.compare(answer.body.size() - 2, 2, "]}") == 0;
        if (!whole) {
            fault(figures, "long list: status " + std::to_string(answer.status) + ", " +
                               std::to_string(answer.body.size()) + " bytes, " + answer.body.substr(0, 100));
        }
        ++figures.longLists;
    }
}

// One client changing remarks and states of random codes of the second group until `stop`.
void writes(const Bench& bench, int seed, const std::atomic<bool>& stop, Clock::time_point deadline,
            Figures& figures) {
    auto client = bench.verifiedClient();
    if (!client) {
        fault(figures, "no session");
        return;
    }
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> id(benchCodesPerGroup + 1, 2 * benchCodesPerGroup);
    for (int i = 0; i < 100'000 && !stop && Clock::now() < deadline; ++i) {
        const std::string code = std::to_string(id(random));
        const auto answer = i % 2 == 0
                                ? client->send("PUT", "//auth/updateRemarkApi",
                                               "id=" + code + "&remark=written%20" + std::to_string(i))
                                : client->send("PUT", "//auth/updateStateApi", "id=" + code + "&state=0");
        answered(answer, "write", figures);
        ++figures.writes;
    }
}

// One client searching for keys that match one code of each group at most: each search reads
// the whole table, the most a search costs.
void searches(const Bench& bench, int seed, const std::atomic<bool>& stop, Clock::time_point deadline,
              Figures& figures) {
    auto client = bench.verifiedClient();
    if (!client) {
        fault(figures, "no session");
        return;
    }
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> number(0, benchCodesPerGroup - 1);
    for (int i = 0; i < 100'000 && !stop && Clock::now() < deadline; ++i) {
        answered(client->get("//auth/searchTallyApi?key=-" + std::to_string(number(random)) + "-"), "search",
                 figures);
    }
}

// One client fetching the largest picture the service draws (a mebipixel), no session needed.
void pictures(const Bench& bench, int seed, const std::atomic<bool>& stop, Clock::time_point deadline,
              Figures& figures) {
    HttpsTestClient client(bench.base, bench.ca);
    for (int i = 0; i < 100'000 && !stop && Clock::now() < deadline; ++i) {
        const auto answer =
            client.sendUnparsed("GET", "/1024/1024/?random=" + std::to_string((seed + i) % 1000));
        if (answer.status != 200 || answer.body.size() < 1000) {
            fault(figures, "picture: status " + std::to_string(answer.status));
        }
    }
}

// A TLS connection that sends exactly our bytes and then reads as slowly as we say.
class RawConnection {
public:
    // `receiveBuffer` > 0 shrinks the socket's receive buffer first, so that a reader that does
    // not read stalls the sender soon.
    // `from`: the loopback address to connect from (every 127.x.y.z is this machine).
    RawConnection(const Bench& bench, int receiveBuffer = 0, const char* from = "127.0.0.1")
        : m_tls(boost::asio::ssl::context::tls_client), m_stream(m_io, m_tls) {
        namespace asio = boost::asio;
        m_tls.load_verify_file(bench.ca);
        boost::system::error_code ec;
        auto& socket = m_stream.lowest_layer();
        socket.open(asio::ip::tcp::v4(), ec);
        if (receiveBuffer > 0) {
            socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer), ec);
        }
        socket.bind({asio::ip::make_address(from), 0}, ec);
        socket.connect({asio::ip::make_address("127.0.0.1"), bench.port}, ec);
        if (!ec) {
            m_stream.handshake(asio::ssl::stream_base::client, ec);
        }
        m_open = !ec;
    }
    bool open() const { return m_open; }
    // false once the service has closed the connection or stopped reading.
    bool send(const std::string& bytes) {
        boost::system::error_code ec;
        boost::asio::write(m_stream, boost::asio::buffer(bytes), ec);
        m_open = m_open && !ec;
        return m_open;
    }
    // Takes one byte off the socket if one is there, below TLS: one byte a call, however much
    // the service has sent. false once the service has closed the connection.
    bool trickle() {
        if (!m_open) {
            return false;
        }
        char byte = 0;
        const ssize_t n = ::recv(m_stream.lowest_layer().native_handle(), &byte, 1, MSG_DONTWAIT);
        m_open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        return m_open;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> m_stream;
    bool m_open = false;
};

// A connection that sends a head of small fields in 4 KB writes, up to 16 MB, and never ends it.
void unfinishedHead(const Bench& bench, const std::atomic<bool>& stop) {
    RawConnection connection(bench);
    if (!connection.open() ||
        !connection.send("GET //auth/heartbeatServerStateApi HTTP/1.1\r\nHost: x\r\n")) {
        return;
    }
    std::string piece;
    while (piece.size() < 4096) {
        piece += "X-A: b\r\n";
    }
    piece.resize(4096); // cut in the middle of a field
    for (std::size_t sent = 0; sent < 16u * 1024 * 1024 && !stop; sent += piece.size()) {
        if (!connection.send(piece)) {
            return; // the service refused the head and closed
        }
    }
}

// The small clients' run, with `load` clients of another kind beside them until the small ones
// are done.
void smallReadsBeside(const Bench& bench,
                      const std::function<void(int, const std::atomic<bool>&, Figures&)>& load,
                      int loadClients, Figures& figures) {
    std::atomic<bool> stop{false};
    const auto deadline = Clock::now() + std::chrono::minutes(3);
    std::vector<std::thread> loaders;
    for (int c = 0; c < loadClients; ++c) {
        loaders.emplace_back([&, c] { load(c, stop, figures); });
    }
    if (loadClients > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the load under way first
    }
    std::vector<std::thread> small;
    for (int c = 0; c < benchSmallClients; ++c) {
        small.emplace_back([&, c] { smallReads(bench, c + 1, benchSmallRequests, deadline, figures); });
    }
    for (std::thread& thread : small) {
        thread.join();
    }
    stop = true;
    for (std::thread& thread : loaders) {
        thread.join();
    }
}

void latencyRuns(const Bench& bench, int repetitions) {
    using Load = std::function<void(int, const std::atomic<bool>&, Figures&)>;
    const auto until = [] { return Clock::now() + std::chrono::minutes(3); };
    const std::vector<std::pair<const char*, Load>> loads{
        {"long lists",
         [&](int, const std::atomic<bool>& stop, Figures& f) { longLists(bench, 1000, stop, f); }},
        {"writers",
         [&](int c, const std::atomic<bool>& stop, Figures& f) { writes(bench, 100 + c, stop, until(), f); }},
        {"searches", [&](int c, const std::atomic<bool>& stop,
                         Figures& f) { searches(bench, 200 + c, stop, until(), f); }},
        {"pictures", [&](int c, const std::atomic<bool>& stop,
                         Figures& f) { pictures(bench, 300 + c, stop, until(), f); }},
    };
    std::vector<double> alone;
    std::vector<std::vector<double>> beside(loads.size());
    int errors = 0;
    std::printf("\n%d small clients x %d reads; p99 in ms per repetition (beside %d clients of each kind):\n",
                benchSmallClients, benchSmallRequests, benchLoadClients);
    for (int r = 0; r < repetitions; ++r) {
        Figures a;
        smallReadsBeside(bench, {}, 0, a);
        alone.push_back(percentile(a.latenciesMs, 0.99));
        errors += a.errors;
        std::printf("  #%d  alone %7.2f", r + 1, alone.back());
        for (std::size_t k = 0; k < loads.size(); ++k) {
            Figures f;
            smallReadsBeside(bench, loads[k].second, benchLoadClients, f);
            beside[k].push_back(percentile(f.latenciesMs, 0.99));
            errors += f.errors;
            std::printf("   %s %7.2f", loads[k].first, beside[k].back());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const double aloneP99 = median(alone);
    std::printf("median p99: alone %.2f ms", aloneP99);
    for (std::size_t k = 0; k < loads.size(); ++k) {
        std::printf(", beside %s %.2f ms (%.2fx)", loads[k].first, median(beside[k]),
                    median(beside[k]) / aloneP99);
    }
    std::printf("; goal <= %.1fx each; errors %d\n", benchLatencyGoal, errors);
}

void memoryRuns(const Bench& bench, int repetitions) {
    std::printf(
        "\npeak memory of the service while N clients fetch the 50,000-code list (about 22 MB) at once:\n");
    for (const int clients : {16, 64}) {
        std::vector<double> peaks;
        int errors = 0;
        for (int r = 0; r < repetitions; ++r) {
            resetPeak(bench.pid);
            const double before = static_cast<double>(statusKib(bench.pid, "VmRSS")) / 1024;
            Figures figures;
            std::atomic<bool> stop{false};
            std::vector<std::thread> fetchers;
            for (int c = 0; c < clients; ++c) {
                fetchers.emplace_back([&] { longLists(bench, 1, stop, figures); });
            }
            for (std::thread& thread : fetchers) {
                thread.join();
            }
            peaks.push_back(static_cast<double>(statusKib(bench.pid, "VmHWM")) / 1024);
            errors += figures.errors;
            std::printf("  %2d clients #%d: before %.1f MB, peak %.1f MB, %d lists\n", clients, r + 1, before,
                        peaks.back(), figures.longLists.load());
        }
        std::printf("  %2d clients: median peak %.1f MB (ceiling %.0f MB), errors %d\n", clients,
                    median(peaks), benchMemoryCeilingMb, errors);
    }
    std::printf(
        "peak memory while 64 clients fetch the list beside 32 picture clients and 6 unfinished 16 MB "
        "heads:\n");
    std::vector<double> peaks;
    int errors = 0;
    for (int r = 0; r < repetitions; ++r) {
        resetPeak(bench.pid);
        Figures figures;
        std::atomic<bool> stop{false};
        std::vector<std::thread> heads;
        for (int c = 0; c < 6; ++c) {
            heads.emplace_back([&] { unfinishedHead(bench, stop); });
        }
        std::vector<std::thread> drawers;
        for (int c = 0; c < 32; ++c) {
            drawers.emplace_back(
                [&, c] { pictures(bench, c, stop, Clock::now() + std::chrono::minutes(3), figures); });
        }
        std::vector<std::thread> fetchers;
        for (int c = 0; c < 64; ++c) {
            fetchers.emplace_back([&] { longLists(bench, 1, stop, figures); });
        }
        for (std::thread& thread : fetchers) {
            thread.join();
        }
        stop = true;
        for (auto* group : {&drawers, &heads}) {
            for (std::thread& thread : *group) {
                thread.join();
            }
        }
        peaks.push_back(static_cast<double>(statusKib(bench.pid, "VmHWM")) / 1024);
        errors += figures.errors;
        std::printf("  mixed #%d: peak %.1f MB, %d lists\n", r + 1, peaks.back(), figures.longLists.load());
    }
    std::printf("  mixed: median peak %.1f MB (ceiling %.0f MB), errors %d\n", median(peaks),
                benchMemoryCeilingMb, errors);
}

// Until `stop`: heads of tiny fields that never end, each on a new connection once the service
// has refused the last one. Eight-byte fields end exactly where 4 KB writes end.
void endlessHeads(const Bench& bench, const std::atomic<bool>& stop) {
    std::string piece;
    while (piece.size() < 4096) {
        piece += "X-A: b\r\n";
    }
    while (!stop) {
        RawConnection connection(bench);
        if (!connection.open() ||
            !connection.send("GET //auth/heartbeatServerStateApi HTTP/1.1\r\nHost: x\r\n")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        for (std::size_t sent = 0; sent < 16u * 1024 * 1024 && !stop && connection.send(piece);
             sent += piece.size()) {
        }
    }
}

// Until `stop`: batch deletes whose JSON body nests a mebibyte of arrays.
void nestedBodies(const Bench& bench, const std::atomic<bool>& stop, Figures& figures) {
    const std::string prefix = R"({"tallys":"X","a":)";
    const std::string body = prefix + std::string(1024 * 1024 - prefix.size() - 16, '[');
    auto client = bench.verifiedClient();
    if (!client) {
        fault(figures, "security code refused");
        return;
    }
    while (!stop) {
        const auto answer = client->send("POST", "//auth/batchDeleteTallyApi", body, "application/json");
        // Refused as too deep, or for lack of room (503), or cut for a newcomer past the cap.
        const bool refused =
            answer.status == 200 ? answer.code() == 1 : answer.status == 503 || answer.status == 0;
        if (!refused) {
            fault(figures, "nested body: status " + std::to_string(answer.status));
            return;
        }
    }
}

// The ceiling whatever the mix: every connection the cap allows sending a head that never ends,
// beside 64 clients fetching the long list, 32 picture clients and 10 clients sending bodies
// nested a mebibyte deep.
void attackMemoryRun(const Bench& bench, int repetitions) {
    std::printf("peak memory while 64 clients fetch the list beside 32 picture clients, 10 nested 1 MiB "
                "JSON bodies and 256 connections sending heads of tiny fields that never end:\n");
    std::vector<double> peaks;
    int errors = 0;
    for (int r = 0; r < repetitions; ++r) {
        resetPeak(bench.pid);
        Figures attack;
        Figures others;
        std::atomic<bool> stop{false};
        std::vector<std::thread> attackers;
        for (int c = 0; c < 256; ++c) {
            attackers.emplace_back([&] { endlessHeads(bench, stop); });
        }
        for (int c = 0; c < 10; ++c) {
            attackers.emplace_back([&] { nestedBodies(bench, stop, attack); });
        }
        for (int c = 0; c < 32; ++c) {
            attackers.emplace_back(
                [&, c] { pictures(bench, c, stop, Clock::now() + std::chrono::minutes(3), others); });
        }
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the attack under way first
        std::vector<std::thread> fetchers;
        for (int c = 0; c < 64; ++c) {
            fetchers.emplace_back([&] { longLists(bench, 1, stop, others); });
        }
        for (std::thread& thread : fetchers) {
            thread.join();
        }
        stop = true;
        for (std::thread& thread : attackers) {
            thread.join();
        }
        peaks.push_back(static_cast<double>(statusKib(bench.pid, "VmHWM")) / 1024);
        errors += attack.errors;
        // More clients than the cap: for each newcomer the service cuts the connection that has
        // waited longest, a list or a picture waiting in its lane among them, as it promises.
        std::printf("  attack #%d: peak %.1f MB; lists and pictures cut for newcomers past the cap: %d\n",
                    r + 1, peaks.back(), others.errors.load());
    }
    std::printf("  attack: median peak %.1f MB (ceiling %.0f MB), errors %d\n", median(peaks),
                benchMemoryCeilingMb, errors);
}

// Until `stop`, from one address: a request announcing a mebibyte of body and then sending a
// byte a second, on a new connection whenever the service cuts the last one. With `cookie`, as
// a client that has a session; without, as anybody who can connect.
void slowBody(const Bench& bench, const std::string& cookie, const std::atomic<bool>& stop) {
    const std::string head = "PUT //auth/updateRemarkApi HTTP/1.1\r\nHost: x\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n" +
                             (cookie.empty() ? std::string() : "Cookie: " + cookie + "\r\n") +
                             "Content-Length: 1048576\r\n\r\nid=1&remark=";
    while (!stop) {
        RawConnection connection(bench, 0, "127.0.0.3");
        if (!connection.open() || !connection.send(head)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        for (int second = 0; !stop && connection.trickle(); ++second) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (second % 10 == 9 && !connection.send("r")) {
                break;
            }
        }
    }
}

// The owner's small change and security code from 127.0.0.1, alone and beside 24 clients without
// a session and 24 with one, all from 127.0.0.3, that hold bodies open by trickling them.
void ownerBesideSlowBodies(const Bench& bench, int repetitions) {
    constexpr int rounds = 20;
    const auto ownerRun = [&](std::vector<double>& changes, std::vector<double>& codes, Figures& figures) {
        auto owner = bench.verifiedClient();
        if (!owner) {
            fault(figures, "security code refused");
            return;
        }
        for (int i = 0; i < rounds; ++i) {
            auto start = Clock::now();
            answered(owner->send("PUT", "//auth/updateRemarkApi", "id=1&remark=owner" + std::to_string(i)),
                     "owner's change", figures);
            changes.push_back(msSince(start));
            HttpsTestClient fresh(bench.base, bench.ca);
            start = Clock::now();
            answered(fresh.send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode),
                     "owner's security code", figures);
            codes.push_back(msSince(start));
        }
    };
    std::string cookie;
    {
        HttpsTestClient holder(bench.base, bench.ca);
        const auto answer =
            holder.send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode);
        cookie = answer.setCookie.substr(0, answer.setCookie.find(';'));
    }
    std::printf("\nthe owner's change and security code (%d each) from 127.0.0.1, alone and beside 48 slow "
                "bodies from 127.0.0.3 (24 without a session, 24 with one); median ms per repetition:\n",
                rounds);
    std::vector<double> changeRatios;
    std::vector<double> codeRatios;
    int errors = 0;
    for (int r = 0; r < repetitions; ++r) {
        Figures figures;
        std::vector<double> changesAlone;
        std::vector<double> codesAlone;
        ownerRun(changesAlone, codesAlone, figures);
        std::atomic<bool> stop{false};
        std::vector<std::thread> holders;
        for (int c = 0; c < 48; ++c) {
            holders.emplace_back([&, c] { slowBody(bench, c < 24 ? std::string() : cookie, stop); });
        }
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the bodies under way first
        std::vector<double> changesBeside;
        std::vector<double> codesBeside;
        ownerRun(changesBeside, codesBeside, figures);
        stop = true;
        for (std::thread& thread : holders) {
            thread.join();
        }
        errors += figures.errors;
        changeRatios.push_back(median(changesBeside) / median(changesAlone));
        codeRatios.push_back(median(codesBeside) / median(codesAlone));
        std::printf("  #%d  change %.2f -> %.2f ms, security code %.2f -> %.2f ms\n", r + 1,
                    median(changesAlone), median(changesBeside), median(codesAlone), median(codesBeside));
    }
    std::printf("  beside slow bodies / alone: change %.2fx, security code %.2fx (medians; goal <= %.1fx); "
                "errors %d\n",
                median(changeRatios), median(codeRatios), benchLatencyGoal, errors);
}

// 300 connections of one session ask for the long list and read a byte a second. Meanwhile a new
// connection checks liveness every second, and a normal client of another session fetches the
// list every few seconds. Every probe is timed.
void slowReaders(const Bench& bench, int seconds) {
    constexpr int readers = 300;
    const auto answer = std::make_unique<HttpsTestClient>(bench.base, bench.ca)
                            ->send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode);
    const std::string cookie = answer.setCookie.substr(0, answer.setCookie.find(';'));
    const std::string request =
        "GET //auth/tallyListByGroupIDApi?groupid=1 HTTP/1.1\r\nHost: localhost\r\nCookie: " + cookie +
        "\r\n\r\n";
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    std::thread attack([&] {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < readers && !stop; ++i) {
            auto connection = std::make_unique<RawConnection>(bench, 4096);
            if (connection->open() && connection->send(request)) {
                ++opened;
            }
            connections.push_back(std::move(connection));
        }
        while (!stop) {
            for (auto& connection : connections) {
                connection->trickle();
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the attack under way first
    std::vector<double> heartbeats;
    std::vector<double> lists;
    std::atomic<int> failures{0};
    std::thread normal([&] {
        auto client = bench.verifiedClient();
        if (!client) {
            ++failures;
            return;
        }
        client->setTimeout(60);
        while (Clock::now() < deadline) {
            const auto start = Clock::now();
            const auto list = client->sendUnparsed("GET", "//auth/tallyListByGroupIDApi?groupid=1");
            lists.push_back(msSince(start));
            if (list.status != 200 || list.body.size() < 20'000'000) {
                ++failures;
            }
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
    });
    while (Clock::now() < deadline) {
        HttpsTestClient probe(bench.base, bench.ca);
        probe.setTimeout(10);
        const auto start = Clock::now();
        const auto beat = probe.get("//auth/heartbeatServerStateApi");
        heartbeats.push_back(msSince(start));
        if (beat.code() != 0) {
            ++failures;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    normal.join();
    stop = true;
    attack.join();
    const auto within = [](const std::vector<double>& values, double goal) {
        return std::count_if(values.begin(), values.end(), [goal](double v) { return v <= goal; });
    };
    std::printf(
        "\n%d slow readers of one session (%d requests sent) for %d s: heartbeats %ld of %zu within %.0f ms "
        "(max %.1f ms); normal long lists %ld of %zu within %.0f ms (max %.1f ms); failures %d\n",
        readers, opened.load(), seconds, within(heartbeats, benchHeartbeatGoalMs), heartbeats.size(),
        benchHeartbeatGoalMs, percentile(heartbeats, 1.0), within(lists, benchNormalListGoalMs), lists.size(),
        benchNormalListGoalMs, percentile(lists, 1.0), failures.load());
}

// 128 clients of four kinds for `seconds`: small reads, long lists, security codes, and writers
// that each generate codes into a group of their own and delete some by batch, keeping count.
bool soak(const Bench& bench, const std::string& databasePath, int seconds) {
    constexpr int clients = 128;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    Figures figures;
    std::atomic<bool> stop{false};
    std::atomic<int> verified{0};
    std::vector<int> expected(clients, -1); // codes each writer's group should hold at the end
    std::vector<std::string> groupOf(clients);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            if (c < 8) {
                // One session each, as the app keeps: a new session per list would push the
                // writers' sessions out of the service's 256.
                longLists(bench, 1'000'000, stop, figures, deadline);
            } else if (c < 16) {
                // A dozen new sessions each: the service keeps 256 at most, and the oldest would
                // give way to them (the other clients' sessions).
                for (int i = 0; i < 12 && Clock::now() < deadline; ++i) {
                    std::this_thread::sleep_for(std::chrono::seconds(seconds) / 15);
                    HttpsTestClient client(bench.base, bench.ca);
                    const auto answer =
                        client.send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode);
                    answered(answer, "security code", figures);
                    ++verified;
                }
            } else if (c < 48) {
                auto client = bench.verifiedClient();
                if (!client) {
                    fault(figures, "no session");
                    return;
                }
                const std::string name = "s" + std::to_string(c);
                answered(client->send("POST", "//auth/insertGroupApi", "name=" + name), "new group", figures);
                const auto list = client->get("//auth/groupListApi");
                std::string groupId;
                for (const auto& group : list.data()) {
                    if (group["name"] == name) {
                        groupId = std::to_string(group["id"].get<long>());
                    }
                }
                int held = 0;
                for (int i = 0; i < 10'000 && Clock::now() < deadline; ++i) {
                    const auto made =
                        client->send("POST", "//auth/insertTallyApi",
                                     "count=5&duration=1&groupid=" + groupId + "&hint=&mark=0&unit=day");
                    if (!answered(made, "generation", figures)) {
                        continue;
                    }
                    held += 5;
                    // Delete two of the five by batch, and one code that does not exist.
                    const auto codes = made.data();
                    const std::string pasted = codes[0]["tally"].get<std::string>() + "\n" +
                                               codes[1]["tally"].get<std::string>() + "\nNOPE" + name;
                    const auto removed =
                        client->send("POST", "//auth/batchDeleteTallyApi",
                                     nlohmann::json{{"tallys", pasted}}.dump(), "application/json");
                    if (!answered(removed, "batch delete", figures)) {
                        continue;
                    }
                    held -= 2;
                    figures.writes += 2;
                }
                expected[static_cast<std::size_t>(c)] = held;
                groupOf[static_cast<std::size_t>(c)] = groupId;
            } else {
                smallReads(bench, c, 1'000'000, deadline, figures);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Counts: each writer's group holds exactly what it made and did not delete.
    int countErrors = 0;
    auto checker = bench.verifiedClient();
    for (int c = 0; c < clients; ++c) {
        if (expected[static_cast<std::size_t>(c)] < 0) {
            continue;
        }
        const auto list =
            checker->get("//auth/tallyListByGroupIDApi?groupid=" + groupOf[static_cast<std::size_t>(c)]);
        if (static_cast<int>(list.data().size()) != expected[static_cast<std::size_t>(c)]) {
            ++countErrors;
        }
    }
    std::string integrity = "not run";
    {
        tally::service::SqliteDatabase db;
        std::string error;
        if (db.open(databasePath, error)) {
            auto check = db.prepare("PRAGMA integrity_check");
            integrity = check.step() ? check.text(0) : "no answer";
        } else {
            integrity = error;
        }
    }
    std::printf(
        "\n%d mixed clients for %d s: %zu small reads (p50 %.2f ms, p99 %.2f ms, max %.2f ms), %d long "
        "lists, %d security codes, %d codes deleted by writers; errors %d, writers' counts wrong %d, "
        "integrity_check: %s (goal: 0 errors, counts exact, ok)\n",
        clients, seconds, figures.latenciesMs.size(), percentile(figures.latenciesMs, 0.5),
        percentile(figures.latenciesMs, 0.99), percentile(figures.latenciesMs, 1.0), figures.longLists.load(),
        verified.load(), figures.writes.load(), figures.errors.load(), countErrors, integrity.c_str());
    std::printf(
        "  long lists answered 503 with Retry-After and asked again: %d, after %.1f to %.1f s in line "
        "(%s)\n",
        figures.longListsRefused.load(), percentile(figures.refusalWaitsS, 0),
        percentile(figures.refusalWaitsS, 1.0), longListRefusalReason);
    return figures.errors == 0 && countErrors == 0 && integrity == "ok";
}

// ---------------------------------------------------------------------------------------------
// Long answers and deep pages over 1,000,000 codes.

constexpr int benchMillionCodes = 1'000'000;
constexpr double benchDeepPageGoal = 1.5;
constexpr const char* benchMillionList = "//auth/tallyListByStateApi?state=1"; // 500,000 codes

// 1,000,000 codes in one group, half of them used, written by one statement straight into the
// file (one transaction per code through the store would take minutes).
bool makeMillionDatabase(const std::string& path) {
    if (!makeEmptyDatabase(path)) {
        return false;
    }
    tally::service::SqliteDatabase db;
    std::string error;
    if (!db.open(path, error)) {
        return false;
    }
    tally::service::TallyStore store(db);
    store.createSchema();
    store.insertGroup("Million");
    db.transaction([&] {
        db.execute("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
                   "INSERT INTO tally(tally, createtime, duration, unit, groupid, state, open, remark, hint) "
                   "SELECT 'M-' || x || '-ABCDEFGHJKLMN', strftime('%s', 'now') - x, 1, 'day', 1, x % 2, 1, "
                   "CASE WHEN x % 3 = 0 THEN 'a remark of some length' ELSE '' END, 'bench hint' FROM n");
    });
    return true;
}

// Pages 1 and 50,000 (the last at 20 a page) in turn, in blocks of 20, interleaved rounds.
void millionPages(const Bench& bench, int repetitions) {
    auto client = bench.verifiedClient();
    if (!client) {
        std::printf("\npages over 1,000,000 codes: no session\n");
        return;
    }
    const std::string first = "//auth/tallyListByPageApi?pageNum=1";
    const std::string last = "//auth/tallyListByPageApi?pageNum=" + std::to_string(benchMillionCodes / 20);
    const auto timed = [&](const std::string& target, int& errors, std::size_t codes = 20) {
        const auto start = Clock::now();
        const auto answer = client->get(target);
        const double ms = msSince(start);
        if (answer.code() != 0 || answer.data()["list"].size() != codes) {
            ++errors;
        }
        return ms;
    };
    int errors = 0;
    const double learnMs = timed(last, errors); // the first deep page after a start reads its depth once
    timed(first, errors);
    std::vector<double> ratios;
    std::vector<double> firsts;
    std::vector<double> lasts;
    std::printf("\npages over %d codes, ms (medians of 20 each):\n", benchMillionCodes);
    for (int r = 0; r < repetitions; ++r) {
        std::vector<double> a;
        std::vector<double> b;
        for (int i = 0; i < 20; ++i) {
            a.push_back(timed(first, errors));
            b.push_back(timed(last, errors));
        }
        firsts.push_back(median(a));
        lasts.push_back(median(b));
        ratios.push_back(lasts.back() / firsts.back());
        std::printf("  #%d  first %.2f  last %.2f  (%.2fx)\n", r + 1, firsts.back(), lasts.back(),
                    ratios.back());
    }
    // A change of the codes makes the known boundaries stale: the next deep page reads its depth
    // once more, those after it do not.
    const auto removed = client->send("DELETE", "//auth/deleteTallyApi?id=500000");
    const double afterChangeMs = timed(last, errors, 19); // the last page is one code short now
    const double secondAfterChangeMs = timed(last, errors, 19);
    std::printf(
        "  median: first page %.2f ms, last page %.2f ms, last/first %.2fx (goal <= %.1fx); the first last "
        "page after the start %.2f ms, after a deletion (code %d) %.2f ms and then %.2f ms; errors %d\n",
        median(firsts), median(lasts), median(ratios), benchDeepPageGoal, learnMs, removed.code(),
        afterChangeMs, secondAfterChangeMs, errors);
}

// What one fetch of a long list saw, its body counted and dropped as it arrives.
struct Fetched {
    long status = 0;
    std::uint64_t bytes = 0;
    std::string head;
    std::string tail;
    std::string retryAfter;
};

std::size_t countBody(char* data, std::size_t size, std::size_t count, void* out) {
    auto* fetched = static_cast<Fetched*>(out);
    const std::size_t n = size * count;
    fetched->bytes += n;
    if (fetched->head.size() < 32) {
        fetched->head.append(data, std::min<std::size_t>(n, 32));
    }
    fetched->tail.append(data, n);
    if (fetched->tail.size() > 64) {
        fetched->tail.erase(0, fetched->tail.size() - 64);
    }
    return n;
}

std::size_t countHeader(char* data, std::size_t size, std::size_t count, void* out) {
    const std::string line(data, size * count);
    if (line.rfind("Retry-After:", 0) == 0 || line.rfind("retry-after:", 0) == 0) {
        static_cast<Fetched*>(out)->retryAfter = line.substr(12);
    }
    return size * count;
}

// A long list fetched without keeping it (a client that holds 280 MB answers 64 times over
// would measure itself), asked again after a 503 with Retry-After as the app does.
Fetched fetchDropping(const Bench& bench, const std::string& cookie, const std::string& target,
                      int& refusals) {
    Fetched fetched;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fetched = {};
        CURL* curl = curl_easy_init();
        const std::string url = bench.base + target;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(curl, CURLOPT_CAINFO, bench.ca.c_str());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 900L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &countBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &countHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &fetched);
        const CURLcode rc = curl_easy_perform(curl);
        if (rc == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
        }
        curl_easy_cleanup(curl);
        if (fetched.status != 503 || fetched.retryAfter.empty()) {
            break;
        }
        ++refusals;
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(fetched.retryAfter.c_str())));
    }
    return fetched;
}

// The service's peak memory while 1 and then 64 clients (one session each, as 64 apps) fetch
// the 500,000-code list at once.
void millionMemory(const Bench& bench, int repetitions) {
    std::printf(
        "\npeak memory of the service while N clients fetch the 500,000-code list of 1,000,000 codes:\n");
    for (const int clients : {1, 64}) {
        std::vector<double> peaks;
        int errors = 0;
        int refusals = 0;
        std::uint64_t bytes = 0;
        double seconds = 0;
        for (int r = 0; r < repetitions; ++r) {
            std::vector<std::string> cookies;
            for (int c = 0; c < clients; ++c) {
                const auto answer =
                    HttpsTestClient(bench.base, bench.ca)
                        .send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode);
                cookies.push_back(answer.setCookie.substr(0, answer.setCookie.find(';')));
            }
            resetPeak(bench.pid);
            const double before = static_cast<double>(statusKib(bench.pid, "VmRSS")) / 1024;
            std::mutex mutex;
            const auto start = Clock::now();
            std::vector<std::thread> fetchers;
            for (int c = 0; c < clients; ++c) {
                fetchers.emplace_back([&, c] {
                    int refused = 0;
                    const Fetched fetched =
                        fetchDropping(bench, cookies[static_cast<std::size_t>(c)], benchMillionList, refused);
                    const bool whole = fetched.status == 200 && fetched.head.rfind(R"({"code":0,)", 0) == 0 &&
                                       fetched.bytes > 100'000'000 && fetched.tail.size() >= 2 &&
                                       fetched.tail.compare(fetched.tail.size() - 2, 2, "]}") == 0;
                    std::lock_guard lock(mutex);
                    refusals += refused;
                    errors += whole ? 0 : 1;
                    bytes = std::max(bytes, fetched.bytes);
                });
            }
            for (std::thread& thread : fetchers) {
                thread.join();
            }
            seconds = msSince(start) / 1000;
            peaks.push_back(static_cast<double>(statusKib(bench.pid, "VmHWM")) / 1024);
            std::printf("  %2d clients #%d: before %.1f MB, peak %.1f MB, %.1f s\n", clients, r + 1, before,
                        peaks.back(), seconds);
        }
        std::printf(
            "  %2d clients: median peak %.1f MB (ceiling %.0f MB), answers of %.1f MB, %d refused for "
            "now and asked again, errors %d\n",
            clients, median(peaks), benchMemoryCeilingMb, static_cast<double>(bytes) / 1e6, refusals, errors);
    }
}

// The pages and memory above, over a database and a service of their own.
bool millionRuns(const QString& program, int repetitions, bool withMemory = true) {
    QTemporaryDir dir;
    const std::string db = dir.filePath("million.db").toStdString();
    std::printf("\nmaking %d codes...\n", benchMillionCodes);
    std::fflush(stdout);
    if (!makeMillionDatabase(db)) {
        return false;
    }
    tally::testsupport::ServiceProcess service(program, QString::fromStdString(db));
    if (!service.running()) {
        std::fprintf(stderr, "tally-service did not start over 1,000,000 codes\n");
        return false;
    }
    const auto& pki = tally::testsupport::TestPki::shared();
    Bench bench{service.host().toStdString(), pki.caCertFile.toStdString(), service.processId(),
                service.port()};
    millionPages(bench, repetitions);
    if (withMemory) {
        millionMemory(bench, std::max(repetitions / 2, 1));
    }
    return true;
}

int argumentAfter(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::atoi(argv[i + 1]);
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program =
        argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TALLY_SERVICE_BIN);
    const int soakSeconds = argumentAfter(argc, argv, "--soak-seconds", 60);
    const int repetitions = argumentAfter(argc, argv, "--repetitions", 5);
    const int slowSeconds = argumentAfter(argc, argv, "--slow-seconds", 40);
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }
    // A comma-separated list of phases, e.g. "slow,soak".
    const auto runs = [&only](const char* name) {
        return only.empty() || ("," + only + ",").find("," + std::string(name) + ",") != std::string::npos;
    };
    if (only == "million" || only == "million-pages") {
        return millionRuns(program, repetitions, only == "million") ? 0 : 1;
    }
    const auto& pki = tally::testsupport::TestPki::shared();
    QTemporaryDir dir;
    const std::string db = dir.filePath("bench.db").toStdString();
    std::printf("making %d codes...\n", 2 * benchCodesPerGroup);
    if (!makeDatabase(db)) {
        return 1;
    }
    tally::testsupport::ServiceProcess service(program, QString::fromStdString(db));
    if (!service.running()) {
        std::fprintf(stderr, "tally-service did not start (%s)\n", qPrintable(program));
        return 1;
    }
    Bench bench{service.host().toStdString(), pki.caCertFile.toStdString(), service.processId(),
                service.port()};

    // Warm up: pages and records once through the file, a long list once.
    {
        Figures warm;
        smallReadsBeside(bench, {}, 0, warm);
        std::atomic<bool> stop{false};
        longLists(bench, 1, stop, warm);
    }
    if (runs("memory")) {
        memoryRuns(bench, std::max(repetitions / 2, 1));
    }
    if (runs("attack")) {
        attackMemoryRun(bench, std::max(repetitions / 2, 1));
        ownerBesideSlowBodies(bench, repetitions);
    }
    if (runs("latency")) {
        latencyRuns(bench, repetitions);
    }
    if (runs("slow")) {
        slowReaders(bench, slowSeconds);
    }
    const bool soaked = !runs("soak") || soak(bench, db, soakSeconds);
    const bool million = !runs("million") || millionRuns(program, repetitions);
    return soaked && million ? 0 : 1;
}
