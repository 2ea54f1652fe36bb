// The batch delete of 10,000 pasted codes, answered by the real tally-service program over
// loopback HTTPS, against its peer: a bare SQLite loop deleting the same rows one by one in one
// transaction, over a connection with the service's settings. Each side has a database of its own,
// made alike: 60,000 codes as a customer's service keeps them (random code texts, as the service
// makes them; used codes with their own begin and end times; remarks and hints of varied length
// and script), of which 10,000 that lie next to each other in the list are pasted, as a customer
// copies them from the list or from a generation. Before every run the
// pasted codes' rows are put back exactly as they were (not timed). The service's time runs from
// sending the request until its whole answer has arrived; reading the answer's JSON to check it
// is not timed, as the bare loop has nothing like it. The bare loop starts from the codes as ready
// texts. The two alternate, service first in even repetitions and bare first in odd ones. Prints
// each time, the medians and the median of the rounds' ratios service/bare against its goal (at
// most 2). Run by hand:
//   bench_batch [path/to/tally-service] [repetitions]

#include "bench/Interleaved.h"
#include "bench/support/ServiceAnswers.h"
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

constexpr int batchBenchCodes = 60'000;
constexpr int batchBenchDeleted = 10'000;
// The pasted codes: the ones with ids from here on, in the middle of the list.
constexpr int batchBenchFirstPasted = (batchBenchCodes - batchBenchDeleted) / 2 + 1;
constexpr const char* batchBenchSecode = "2580";

// A database as the service makes it, holding the codes.
bool makeDatabase(const std::string& path) {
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
            return false;
        }
    }
    SqliteDatabase db;
    if (!db.open(path, error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", error.c_str());
        return false;
    }
    TallyStore store(db);
    store.createSchema();
    ServiceAnswers::Shape shape;
    shape.codes = batchBenchCodes;
    db.transaction([&] { ServiceAnswers::fillStore(store, shape); });
    return true;
}

bool execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The pasted codes of one database. Their rows are set aside in a database of their own and taken
// out of the table; before every run they are put back as they were (ids included), through a
// connection of this one's own.
class PastedCodes {
public:
    PastedCodes() = default;
    PastedCodes(const PastedCodes&) = delete;
    PastedCodes& operator=(const PastedCodes&) = delete;
    ~PastedCodes() { sqlite3_close(m_db); }

    bool open(const std::string& path, const std::string& asidePath) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
            return false;
        }
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(m_db, "ATTACH ?1 AS aside", -1, &attach, nullptr);
        sqlite3_bind_text(attach, 1, asidePath.c_str(), -1, SQLITE_TRANSIENT);
        const bool attached = sqlite3_step(attach) == SQLITE_DONE;
        sqlite3_finalize(attach);
        const std::string aside = "CREATE TABLE aside.rows AS SELECT * FROM main.tally WHERE id >= " +
                                  std::to_string(batchBenchFirstPasted) + " ORDER BY id LIMIT " +
                                  std::to_string(batchBenchDeleted);
        if (!attached || !execute(m_db, aside.c_str()) ||
            !execute(m_db, "DELETE FROM main.tally WHERE id IN (SELECT id FROM aside.rows)")) {
            return false;
        }
        sqlite3_stmt* codes = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT tally FROM aside.rows ORDER BY id", -1, &codes, nullptr);
        while (sqlite3_step(codes) == SQLITE_ROW) {
            m_codes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(codes, 0)),
                                 std::size_t(sqlite3_column_bytes(codes, 0)));
            m_text += m_codes.back() + "\n";
        }
        sqlite3_finalize(codes);
        return int(m_codes.size()) == batchBenchDeleted;
    }
    void putBack() { execute(m_db, "INSERT INTO main.tally SELECT * FROM aside.rows"); }
    const std::vector<std::string>& codes() const { return m_codes; }
    // As the user pastes them: one code per line.
    const std::string& text() const { return m_text; }

private:
    sqlite3* m_db = nullptr;
    std::vector<std::string> m_codes;
    std::string m_text;
};

constexpr double batchBenchGoal = 2.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One batch delete through the service; its time in ms, or a negative value when not every code
// was deleted.
double serviceBatchDelete(HttpsTestClient& client, PastedCodes& pasted, const std::string& body) {
    pasted.putBack();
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
double bareBatchDelete(sqlite3* db, PastedCodes& pasted) {
    pasted.putBack();
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* remove = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM tally WHERE tally = ?1", -1, &remove, nullptr);
    int deleted = 0;
    for (const std::string& code : pasted.codes()) {
        sqlite3_bind_text(remove, 1, code.data(), int(code.size()), SQLITE_STATIC);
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
    std::printf("making two databases of %d codes...\n", batchBenchCodes);
    PastedCodes servicePasted;
    PastedCodes barePasted;
    if (!makeDatabase(serviceDb) || !makeDatabase(bareDb) ||
        !servicePasted.open(serviceDb, dir.filePath("service-aside.db").toStdString()) ||
        !barePasted.open(bareDb, dir.filePath("bare-aside.db").toStdString())) {
        std::fprintf(stderr, "cannot set the pasted codes aside\n");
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
    // The settings the service's connection runs with (the file is in WAL mode already).
    sqlite3* bare = nullptr;
    if (sqlite3_open(bareDb.c_str(), &bare) != SQLITE_OK || !execute(bare, "PRAGMA foreign_keys=ON") ||
        !execute(bare, "PRAGMA synchronous=NORMAL")) {
        return 1;
    }

    const std::string body = nlohmann::json{{"tallys", servicePasted.text()}}.dump();
    std::printf("batch delete of %d codes (%zu bytes pasted) from %d codes, %d repetitions\n",
                batchBenchDeleted, servicePasted.text().size(), batchBenchCodes, repetitions);
    // Warm both: the files in the page cache, the statements and the connection's TLS session.
    serviceBatchDelete(client, servicePasted, body);
    bareBatchDelete(bare, barePasted);
    std::vector<double> ours;
    std::vector<double> peer;
    for (int r = 0; r < repetitions; ++r) {
        if (r % 2 == 0) {
            ours.push_back(serviceBatchDelete(client, servicePasted, body));
            peer.push_back(bareBatchDelete(bare, barePasted));
        } else {
            peer.push_back(bareBatchDelete(bare, barePasted));
            ours.push_back(serviceBatchDelete(client, servicePasted, body));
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
