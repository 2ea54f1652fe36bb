// The batch delete of 10,000 pasted codes, answered by the real tally-service program over
// loopback HTTPS, against its peer: a bare SQLite loop deleting the same rows one by one in one
// transaction, over a database of the same schema, size and settings. Both delete from 60,000
// codes; before every run the 10,000 codes are put back (not timed). Prints each time and the
// ratio service/bare (limit 2). Run by hand:
//   bench_batch [path/to/tally-service]

#include "service/SqliteDatabase.h"
#include "service/TallyService.h"
#include "service/TallyStore.h"
#include "tests/service/HttpsTestClient.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>

#ifndef TALLY_SERVICE_BIN
#define TALLY_SERVICE_BIN "tally-service"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using tally::service::SqliteDatabase;
using tally::service::TallyStore;
using tally::servicetest::HttpsTestClient;

constexpr int batchBenchDeleted = 10'000;
constexpr int batchBenchKept = 50'000;
constexpr const char* batchBenchSecode = "2580";

std::string batchCode(const char* kind, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%05dK7M2P9Q4R8T", kind, i);
    return text;
}

// The deleted codes, as one pasted text: one code per line.
const std::string& pastedText() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < batchBenchDeleted; ++i) {
            t += batchCode("DEL", i) + "\n";
        }
        return t;
    }();
    return text;
}

void insertCodes(TallyStore& store, std::int64_t groupId, const char* kind, int count) {
    store.database().transaction([&] {
        for (int i = 0; i < count; ++i) {
            TallyStore::NewCode code;
            code.tally = batchCode(kind, i);
            code.createtime = 1'700'000'000 + i;
            code.groupId = groupId;
            code.hint = "bench hint";
            store.insertCode(code);
        }
    });
}

// A database as the service makes it, with the kept codes; its group for the deleted ones.
std::int64_t makeDatabase(const std::string& path) {
    tally::service::TallyService::Settings settings;
    settings.databasePath = path;
    settings.kdfIterations = 1000;
    settings.initialSecode = batchBenchSecode;
    settings.logSink = [](const std::string&) {};
    std::string error;
    {
        tally::service::TallyService service;
        if (!service.open(settings, error)) {
            std::fprintf(stderr, "cannot make the database: %s\n", error.c_str());
            return 0;
        }
    }
    SqliteDatabase db;
    if (!db.open(path, error)) {
        return 0;
    }
    TallyStore store(db);
    store.createSchema();
    const std::int64_t groupId = *store.insertGroup("Bench");
    insertCodes(store, groupId, "KEP", batchBenchKept);
    return groupId;
}

// Puts the deleted codes back between runs, through a connection of its own.
struct Refill {
    SqliteDatabase db;
    std::unique_ptr<TallyStore> store;
    std::int64_t groupId = 0;
    bool open(const std::string& path, std::int64_t group) {
        std::string error;
        if (!db.open(path, error)) {
            return false;
        }
        store = std::make_unique<TallyStore>(db);
        groupId = group;
        return true;
    }
    void run() { insertCodes(*store, groupId, "DEL", batchBenchDeleted); }
};

struct BatchBenchWorld {
    QTemporaryDir dir;
    Refill serviceRefill;
    Refill bareRefill;
    std::string bareDbPath;
    std::unique_ptr<HttpsTestClient> client;
};
BatchBenchWorld* world = nullptr;

void ServiceBatchDelete(benchmark::State& state) {
    const std::string body = nlohmann::json{{"tallys", pastedText()}}.dump();
    for (auto _ : state) {
        world->serviceRefill.run();
        const auto start = Clock::now();
        const auto answer =
            world->client->send("POST", "//auth/batchDeleteTallyApi", body, "application/json");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        int deleted = 0;
        for (const auto& result : answer.data()) {
            deleted += result["delresult"] == "删除成功" ? 1 : 0;
        }
        if (answer.code() != 0 || deleted != batchBenchDeleted) {
            state.SkipWithError("the service did not delete every code");
            return;
        }
    }
}

void BareSqliteLoop(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(world->bareDbPath.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        world->bareRefill.run();
        const auto start = Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* remove = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM tally WHERE tally = ?1", -1, &remove, nullptr);
        int deleted = 0;
        for (int i = 0; i < batchBenchDeleted; ++i) {
            const std::string code = batchCode("DEL", i);
            sqlite3_bind_text(remove, 1, code.data(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_step(remove);
            sqlite3_reset(remove);
            deleted += sqlite3_changes(db);
        }
        sqlite3_finalize(remove);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (deleted != batchBenchDeleted) {
            state.SkipWithError("the bare loop did not delete every code");
            break;
        }
    }
    sqlite3_close(db);
}

class BatchRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(ServiceBatchDelete)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BareSqliteLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TALLY_SERVICE_BIN);
    const auto& pki = tally::testsupport::TestPki::shared();
    BatchBenchWorld state;
    world = &state;
    const std::string serviceDb = state.dir.filePath("service.db").toStdString();
    state.bareDbPath = state.dir.filePath("bare.db").toStdString();
    std::printf("making two databases of %d codes...\n", batchBenchKept);
    const std::int64_t serviceGroup = makeDatabase(serviceDb);
    const std::int64_t bareGroup = makeDatabase(state.bareDbPath);
    if (!serviceGroup || !bareGroup || !state.serviceRefill.open(serviceDb, serviceGroup) ||
        !state.bareRefill.open(state.bareDbPath, bareGroup)) {
        return 1;
    }

    tally::testsupport::ServiceProcess service(program, QString::fromStdString(serviceDb));
    if (!service.running()) {
        std::fprintf(stderr, "tally-service did not start (%s)\n", qPrintable(program));
        return 1;
    }
    state.client =
        std::make_unique<HttpsTestClient>(service.host().toStdString(), pki.caCertFile.toStdString());
    if (state.client->send("POST", "//auth/verifySecodeApi", std::string("secode=") + batchBenchSecode)
            .code() != 0) {
        std::fprintf(stderr, "the security code was refused\n");
        return 1;
    }

    std::printf("batch delete of %d codes (%zu bytes pasted) from %d codes\n", batchBenchDeleted,
                pastedText().size(), batchBenchKept + batchBenchDeleted);
    BatchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.times.find("ServiceBatchDelete");
    const auto bare = reporter.times.find("BareSqliteLoop");
    if (ours == reporter.times.end() || bare == reporter.times.end()) {
        std::printf("not every run finished; no ratio\n");
        return 1;
    }
    std::printf("tally-service %.2f ms, bare SQLite loop %.2f ms, service/bare = %.2f (limit 2.00)\n",
                ours->second, bare->second, ours->second / bare->second);
    return ours->second / bare->second <= 2.0 ? 0 : 1;
}
