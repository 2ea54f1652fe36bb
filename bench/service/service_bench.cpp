// tally-service under load, as the real program over loopback HTTPS: 100,000 codes, 16 clients
// sending small requests (a page, a record, a liveness check), first alone, then while another
// client fetches a filter list of 50,000 codes. Prints requests per second, p50 and p99 of the
// small requests in both runs, errors, and the service's peak memory during the large answers
// against the answer's size. Run by hand:
//   bench_service [path/to/tally-service]
// Every loop is bounded and stops by itself.

#include "service/TallyService.h"
#include "service/TallyStore.h"
#include "tests/service/HttpsTestClient.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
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
constexpr int benchRequestsAlone = 400;      // per small client, without the large fetch
constexpr int benchRequestsCeiling = 20'000; // per small client, beside the large fetch
constexpr int benchLargeFetches = 3;
constexpr const char* benchSecode = "2580";

struct RunFigures {
    std::vector<double> latenciesMs;
    int errors = 0;
    double seconds = 0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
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

bool makeDatabase(const std::string& path) {
    tally::service::TallyService::Settings settings;
    settings.databasePath = path;
    settings.kdfIterations = 1000;
    settings.initialSecode = benchSecode;
    settings.logSink = [](const std::string&) {};
    std::string error;
    {
        tally::service::TallyService service;
        if (!service.open(settings, error)) {
            std::fprintf(stderr, "cannot make the database: %s\n", error.c_str());
            return false;
        }
    }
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

// One small client: page, record, liveness check in turn, until it has sent `count` requests or
// `stop` is set.
void smallClient(const std::string& base, const std::string& ca, int seed, int count,
                 const std::atomic<bool>* stop, RunFigures& figures) {
    HttpsTestClient client(base, ca);
    if (client.send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode).code() != 0) {
        ++figures.errors;
        return;
    }
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> page(1, 5000);
    std::uniform_int_distribution<int> id(1, 2 * benchCodesPerGroup);
    for (int i = 0; i < count && !(stop && stop->load()); ++i) {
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
        const auto answer = client.get(target);
        figures.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.status != 200 || answer.code() != 0) {
            ++figures.errors;
        }
    }
}

RunFigures runSmallClients(const std::string& base, const std::string& ca, int count,
                           const std::atomic<bool>* stop, const std::function<void()>& beside) {
    std::vector<RunFigures> perClient(benchSmallClients);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < benchSmallClients; ++c) {
        threads.emplace_back(smallClient, base, ca, c + 1, count, stop, std::ref(perClient[c]));
    }
    if (beside) {
        beside();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    RunFigures all;
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const RunFigures& one : perClient) {
        all.latenciesMs.insert(all.latenciesMs.end(), one.latenciesMs.begin(), one.latenciesMs.end());
        all.errors += one.errors;
    }
    return all;
}

void printRun(const char* name, const RunFigures& run) {
    std::printf("%-24s %8zu requests %8.0f req/s   p50 %7.2f ms   p99 %7.2f ms   errors %d\n", name,
                run.latenciesMs.size(), static_cast<double>(run.latenciesMs.size()) / run.seconds,
                percentile(run.latenciesMs, 0.50), percentile(run.latenciesMs, 0.99), run.errors);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TALLY_SERVICE_BIN);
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
    const std::string base = service.host().toStdString();
    const std::string ca = pki.caCertFile.toStdString();
    const qint64 pid = service.processId();

    // Warm up: pages and records once through the file, sessions opened.
    runSmallClients(base, ca, 30, nullptr, {});

    const RunFigures alone = runSmallClients(base, ca, benchRequestsAlone, nullptr, {});

    // Peak memory from here on: the kernel's high-water mark, reset first.
    std::ofstream(("/proc/" + std::to_string(pid) + "/clear_refs")) << "5";
    const long baselineKib = statusKib(pid, "VmRSS");
    std::atomic<bool> largeDone{false};
    std::size_t answerBytes = 0;
    std::size_t listed = 0;
    int largeErrors = 0;
    std::vector<double> largeMs;
    const RunFigures beside = runSmallClients(base, ca, benchRequestsCeiling, &largeDone, [&] {
        HttpsTestClient large(base, ca);
        large.send("POST", "//auth/verifySecodeApi", std::string("secode=") + benchSecode);
        for (int i = 0; i < benchLargeFetches; ++i) {
            const auto start = Clock::now();
            const auto answer = large.get("//auth/tallyListByGroupIDApi?groupid=1");
            largeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            answerBytes = answer.body.size();
            listed = answer.data().size();
            largeErrors += answer.code() == 0 && listed == benchCodesPerGroup ? 0 : 1;
        }
        largeDone = true;
    });
    const long peakKib = statusKib(pid, "VmHWM");

    std::printf("\n16 small clients (page, record, liveness check) over %d codes\n", 2 * benchCodesPerGroup);
    printRun("alone", alone);
    printRun("beside the large fetch", beside);
    std::printf("p99 beside / alone: %.2f (at most 3)\n",
                percentile(beside.latenciesMs, 0.99) / std::max(percentile(alone.latenciesMs, 0.99), 1e-9));
    std::printf("large fetch: %zu codes, %.1f MB, %d times, %.0f ms each (median), errors %d\n", listed,
                static_cast<double>(answerBytes) / 1e6, benchLargeFetches, percentile(largeMs, 0.5),
                largeErrors);
    std::printf(
        "service memory: %.1f MB before, peak %.1f MB, growth %.1f MB = %.2f x the answer (at most 3)\n",
        static_cast<double>(baselineKib) / 1024, static_cast<double>(peakKib) / 1024,
        static_cast<double>(peakKib - baselineKib) / 1024,
        static_cast<double>(peakKib - baselineKib) * 1024 /
            std::max<double>(static_cast<double>(answerBytes), 1));

    return alone.errors + beside.errors + largeErrors == 0 ? 0 : 1;
}
