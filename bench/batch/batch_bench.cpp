// The batch delete of 10,000 pasted codes, answered by the real tally-service program over
// loopback HTTPS, against its peer: a bare SQLite loop deleting the same rows one by one in one
// transaction, over a database of the same schema, size and settings. Both delete from 60,000
// codes; before every run the 10,000 codes are put back (not timed). The service's time runs from
// sending the request until its whole answer has arrived; reading the answer's JSON to check it
// is not timed, as the bare loop has nothing like it. The two alternate, service first in even
// repetitions and bare first in odd ones. Prints each time, the medians and the median of the
// rounds' ratios service/bare against its goal (at most 2). Run by hand:
//   bench_batch [path/to/tally-service] [repetitions]

#include "bench/Interleaved.h"
#include "service/SqliteDatabase.h"
#include "service/TallyService.h"
#include "service/TallyStore.h"
#include "tests/service/HttpsTestClient.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <vector>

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

constexpr double batchBenchGoal = 2.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One batch delete through the service; its time in ms, or a negative value when not every code
// was deleted.
double serviceBatchDelete(HttpsTestClient& client, Refill& refill, const std::string& body) {
    refill.run();
    const auto start = Clock::now();
    const auto answer = client.sendUnparsed("POST", "//auth/batchDeleteTallyApi", body, "application/json");
    const double ms = msSince(start);
    const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
    int deleted = 0;
    if (json.is_object() && json.value("code", -1) == 0 && json.contains("data")) {
        for (const auto& result : json["data"]) {
            deleted += result["delresult"] == "删除成功" ? 1 : 0;
        }
    }
    return deleted == batchBenchDeleted ? ms : -1;
}

// The same rows deleted by a bare loop over a warm connection of its own.
double bareBatchDelete(sqlite3* db, Refill& refill) {
    refill.run();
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
    const double ms = msSince(start);
    return deleted == batchBenchDeleted ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TALLY_SERVICE_BIN);
    const int repetitions = std::max(argc > 2 ? std::atoi(argv[2]) : 9, 5);
    const auto& pki = tally::testsupport::TestPki::shared();
    QTemporaryDir dir;
    const std::string serviceDb = dir.filePath("service.db").toStdString();
    const std::string bareDb = dir.filePath("bare.db").toStdString();
    std::printf("making two databases of %d codes...\n", batchBenchKept);
    const std::int64_t serviceGroup = makeDatabase(serviceDb);
    const std::int64_t bareGroup = makeDatabase(bareDb);
    Refill serviceRefill;
    Refill bareRefill;
    if (!serviceGroup || !bareGroup || !serviceRefill.open(serviceDb, serviceGroup) ||
        !bareRefill.open(bareDb, bareGroup)) {
        return 1;
    }

    tally::testsupport::ServiceProcess service(program, QString::fromStdString(serviceDb));
    if (!service.running()) {
        std::fprintf(stderr, "tally-service did not start (%s)\n", qPrintable(program));
        return 1;
    }
    HttpsTestClient client(service.host().toStdString(), pki.caCertFile.toStdString());
    if (client.send("POST", "//auth/verifySecodeApi", std::string("secode=") + batchBenchSecode).code() !=
        0) {
        std::fprintf(stderr, "the security code was refused\n");
        return 1;
    }
    sqlite3* bare = nullptr;
    sqlite3_open(bareDb.c_str(), &bare);
    sqlite3_exec(bare, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);

    const std::string body = nlohmann::json{{"tallys", pastedText()}}.dump();
    std::printf("batch delete of %d codes (%zu bytes pasted) from %d codes, %d repetitions\n",
                batchBenchDeleted, pastedText().size(), batchBenchKept + batchBenchDeleted, repetitions);
    // Warm both: the files in the page cache, the statements and the connection's TLS session.
    serviceBatchDelete(client, serviceRefill, body);
    bareBatchDelete(bare, bareRefill);
    std::vector<double> ours;
    std::vector<double> peer;
    for (int r = 0; r < repetitions; ++r) {
        if (r % 2 == 0) {
            ours.push_back(serviceBatchDelete(client, serviceRefill, body));
            peer.push_back(bareBatchDelete(bare, bareRefill));
        } else {
            peer.push_back(bareBatchDelete(bare, bareRefill));
            ours.push_back(serviceBatchDelete(client, serviceRefill, body));
        }
        std::printf("  #%d  tally-service %7.2f ms   bare SQLite loop %7.2f ms\n", r + 1, ours.back(),
                    peer.back());
        if (ours.back() < 0 || peer.back() < 0) {
            std::printf("not every code was deleted; no ratio\n");
            return 1;
        }
    }
    sqlite3_close(bare);
    // The median of each round's ratio: the two runs of a round lay next to each other, under the
    // same load.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ratios.push_back(ours[i] / peer[i]);
    }
    const double ratio = bench::median(ratios);
    std::printf(
        "median: tally-service %.2f ms, bare SQLite loop %.2f ms, service/bare = %.2f (goal <= %.2f)\n",
        bench::median(ours), bench::median(peer), ratio, batchBenchGoal);
    return ratio <= batchBenchGoal ? 0 : 1;
}
