// Slow work and work that grows with the data waits in lanes of its own: a lane runs at most its
// places at once, queues the rest up to its limit and refuses beyond, and tells a job that waited
// too long. A long answer's memory is a slot that a reader who does not read loses to a newcomer.
// Through the real service: many long answers and security-code checks at once, each answered in
// full; a full or slow lane answers 503 with Retry-After; a job whose client left is skipped; a
// connection waiting in a lane makes room for a newcomer; searches, deep pages and pictures go to
// their lanes.
#include "service/LongAnswerSlots.h"
#include "service/RequestLane.h"
#include "tests/service/RawTlsExchange.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>

using tally::service::LongAnswerSlots;
using tally::service::RequestLane;
using tally::service::TallyService;
using tally::servicetest::HttpsTestClient;
using tally::servicetest::RawTlsExchange;
using tally::servicetest::ServiceHarness;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(TallyService::Lane)

namespace {

// Jobs that start, report it, and then hold their place until the test lets them go.
class HeldJobs {
public:
    RequestLane::Job job(int id) {
        return [this, id](RequestLane::Place place, bool late) {
            std::unique_lock lock(m_mutex);
            m_started.push_back(id);
            m_late.push_back(late);
            m_changed.notify_all();
            m_places.push_back(std::move(place));
        };
    }
    // Waits (a guard of 10 s, not a measurement) until `count` jobs have started.
    bool waitStarted(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_started.size() >= count; });
    }
    std::vector<int> started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::vector<bool> late() {
        std::lock_guard lock(m_mutex);
        return m_late;
    }
    void releaseFirst() {
        RequestLane::Place place;
        {
            std::lock_guard lock(m_mutex);
            place = std::move(m_places.front());
            m_places.erase(m_places.begin());
        }
        place.release();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_started;
    std::vector<bool> m_late;
    std::vector<RequestLane::Place> m_places;
};

// Holds the database's write lock from a connection of its own, so that the service's one writer
// waits (within its 5 s busy time) and the write lane fills up behind it.
class WriterHold {
public:
    explicit WriterHold(const std::string& path) {
        std::string error;
        m_db.open(path, error);
        m_db.execute("BEGIN IMMEDIATE");
    }
    ~WriterHold() { release(); }
    WriterHold(const WriterHold&) = delete;
    WriterHold& operator=(const WriterHold&) = delete;
    void release() {
        if (m_held) {
            m_held = false;
            m_db.execute("COMMIT");
        }
    }

private:
    tally::service::SqliteDatabase m_db;
    bool m_held = true;
};

// The session cookie ("tally_session=...") of a newly verified client.
std::string sessionCookie(const ServiceHarness& harness) {
    const auto answer = harness.newClient()->send("POST", "//auth/verifySecodeApi",
                                                  std::string("secode=") + ServiceHarness::secode);
    return answer.setCookie.substr(0, answer.setCookie.find(';'));
}

// Sends a request and leaves at once, without waiting for its answer.
void sendAndLeave(unsigned short port, const std::string& bytes) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(tally::testsupport::TestPki::shared().caCertFile.toStdString());
    asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
    boost::system::error_code ec;
    stream.lowest_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    stream.handshake(asio::ssl::stream_base::client, ec);
    asio::write(stream, asio::buffer(bytes), ec);
    stream.lowest_layer().close(ec);
}

std::string formRequest(const std::string& method, const std::string& target, const std::string& body,
                        const std::string& cookie) {
    return method + " " + target + " HTTP/1.1\r\nHost: localhost\r\nCookie: " + cookie +
           "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool hasGroup(const ServiceHarness& harness, const std::string& name) {
    for (const auto& group : harness.verifiedClient()->get("//auth/groupListApi").data()) {
        if (group["name"] == name) {
            return true;
        }
    }
    return false;
}

// Waits (a guard of 10 s, not a measurement) until the lane holds `running` jobs in its places
// and `waiting` in line: a request sent from another thread has reached its lane.
bool laneHolds(const RequestLane& lane, unsigned running, std::size_t waiting) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (lane.running() != running || lane.waiting() != waiting) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

class tst_ServiceLanes : public QObject {
    Q_OBJECT

private slots:
    void laneHoldsItsPlacesAndQueues() {
        HeldJobs jobs;
        RequestLane lane(2, 2, std::chrono::seconds(10));
        for (int id = 1; id <= 4; ++id) {
            QVERIFY(lane.submit(jobs.job(id)));
        }
        QVERIFY(!lane.submit(jobs.job(5))); // two running, two waiting: full
        QCOMPARE(lane.running(), 2u);
        QCOMPARE(lane.waiting(), std::size_t(2));
        QVERIFY(jobs.waitStarted(2));
        // The two places start the first two jobs, in whichever order their threads come.
        const std::vector<int> first = jobs.started();
        QCOMPARE(std::set<int>(first.begin(), first.end()), (std::set<int>{1, 2}));
        QCOMPARE(lane.waiting(), std::size_t(2));

        // A place let go starts the next job in line, in order.
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(3));
        QCOMPARE(jobs.started().back(), 3);
        QVERIFY(lane.submit(jobs.job(6)));
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(4));
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(5));
        const std::vector<int> started = jobs.started();
        QCOMPARE(started.size(), std::size_t(5));
        QCOMPARE(std::vector<int>(started.begin() + 2, started.end()), (std::vector<int>{3, 4, 6}));
        QCOMPARE(lane.running(), 2u);
        QCOMPARE(lane.waiting(), std::size_t(0));
        jobs.releaseFirst();
        jobs.releaseFirst();
        QCOMPARE(lane.running(), 0u);
    }

    void stoppedLaneDropsWaitingJobs() {
        HeldJobs jobs;
        auto lane = std::make_unique<RequestLane>(1, 4, std::chrono::seconds(10));
        QVERIFY(lane->submit(jobs.job(1)));
        QVERIFY(lane->submit(jobs.job(2)));
        QVERIFY(jobs.waitStarted(1));
        lane->stop();
        QVERIFY(!lane->submit(jobs.job(3)));
        lane.reset();
        jobs.releaseFirst(); // a place outliving its lane is let go safely
        QCOMPARE(jobs.started(), std::vector<int>{1});
    }

    // A job that waited in line past the lane's limit is told so when its turn comes; one that
    // found a free place is not.
    void laneTellsJobsThatWaitedTooLong() {
        HeldJobs jobs;
        RequestLane lane(1, 4, 50ms);
        QVERIFY(lane.submit(jobs.job(1)));
        QVERIFY(lane.submit(jobs.job(2)));
        QVERIFY(jobs.waitStarted(1));
        QThread::msleep(150);
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(2));
        jobs.releaseFirst();
        QVERIFY(lane.submit(jobs.job(3)));
        QVERIFY(jobs.waitStarted(3));
        jobs.releaseFirst();
        QCOMPARE(jobs.late(), (std::vector<bool>{false, true, false}));
    }

    // With every slot taken, a newcomer takes the slot of a holder that has sent nothing for the
    // grace, never that of one still building its answer or one whose peer keeps reading.
    void stalledHolderLosesItsSlot_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("newcomerServed");
        QTest::newRow("stalled while sending") << "stalled" << true;
        QTest::newRow("still building") << "building" << false;
        QTest::newRow("its peer reads") << "reading" << false;
    }
    void stalledHolderLosesItsSlot() {
        QFETCH(QString, holder);
        QFETCH(bool, newcomerServed);
        LongAnswerSlots memory(1, 100ms);
        std::atomic<bool> evicted{false};
        LongAnswerSlots::Slot held = memory.acquire(
            [&] {
                evicted = true;
                held.release(); // as a connection lets go of its answer when it is cut
            },
            LongAnswerSlots::Clock::now() + 1s);
        QVERIFY(held);
        std::atomic<bool> stop{false};
        std::thread peer([&] {
            if (holder == "building") {
                return;
            }
            held.progressed(); // the answer is built and going out
            while (holder == "reading" && !stop) {
                held.progressed();
                std::this_thread::sleep_for(10ms);
            }
        });
        if (holder == "stalled") {
            peer.join();
        }
        const LongAnswerSlots::Slot newcomer = memory.acquire({}, LongAnswerSlots::Clock::now() + 500ms);
        stop = true;
        if (peer.joinable()) {
            peer.join();
        }
        QCOMPARE(static_cast<bool>(newcomer), newcomerServed);
        QCOMPARE(evicted.load(), newcomerServed);
    }

    // One place for long answers: eight clients ask for the whole group at once and each gets
    // all of it, in turn, while small reads go on beside them.
    void longAnswersWaitTheirTurn() {
        ServiceHarness::Options options;
        options.longAnswers = 1;
        // Turns are what this checks, not stalls: on a loaded machine a client thread can go
        // unscheduled for longer than the usual grace and would lose its place as a stalled reader.
        options.stallGrace = std::chrono::seconds(30);
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        const std::int64_t groupId = *harness.store().insertGroup("Long");
        harness.store().database().transaction([&] {
            for (int i = 0; i < 2000; ++i) {
                tally::service::TallyStore::NewCode code;
                code.tally = "LONG-" + std::to_string(i);
                code.createtime = harness.now();
                code.groupId = groupId;
                harness.store().insertCode(code);
            }
        });
        std::vector<std::future<std::size_t>> fetches;
        for (int c = 0; c < 8; ++c) {
            fetches.push_back(std::async(std::launch::async, [&] {
                const auto answer = harness.verifiedClient()->get("//auth/tallyListByGroupIDApi?groupid=" +
                                                                  std::to_string(groupId));
                return answer.code() == 0 ? answer.data().size() : 0;
            }));
        }
        auto reader = harness.verifiedClient();
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(reader->get("//auth/groupListApi").code(), 0);
        }
        for (auto& fetch : fetches) {
            QCOMPARE(fetch.get(), std::size_t(2000));
        }
    }

    // Security codes and writes from many clients at once: every one answered, every write kept.
    void securityCodesAndWritesAllAnswered() {
        ServiceHarness harness;
        QVERIFY(harness.started());
        std::atomic<int> failures{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 12; ++c) {
            clients.emplace_back([&, c] {
                auto client = harness.verifiedClient();
                for (int i = 0; i < 5; ++i) {
                    const auto answer = client->send("POST", "//auth/insertGroupApi",
                                                     "name=g" + std::to_string(c) + "-" + std::to_string(i));
                    failures += answer.code() == 0 ? 0 : 1;
                }
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        QCOMPARE(failures.load(), 0);
        const auto groups = harness.verifiedClient()->get("//auth/groupListApi");
        QCOMPARE(groups.data().size(), std::size_t(60));
    }

    // Behind a writer that waits for the database, a lane whose line is full refuses at once,
    // and a request that waited past its time is refused when its turn comes: both 503 with
    // Retry-After, so the client knows to come back rather than to give up.
    void busyLaneAnswers503WithRetryAfter_data() {
        QTest::addColumn<int>("queue");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("line full") << 1 << 30000;
        QTest::newRow("waited too long") << 4 << 50;
    }
    void busyLaneAnswers503WithRetryAfter() {
        QFETCH(int, queue);
        QFETCH(int, waitMs);
        ServiceHarness::Options options;
        options.laneQueue = static_cast<std::size_t>(queue);
        options.laneWait = std::chrono::milliseconds(waitMs);
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        const RequestLane& writes = harness.lanes().writes;
        auto first = harness.verifiedClient();
        auto second = harness.verifiedClient();
        auto third = harness.verifiedClient();
        WriterHold hold(harness.databasePath());
        auto running = std::async(std::launch::async,
                                  [&] { return first->send("POST", "//auth/insertGroupApi", "name=first"); });
        QVERIFY(laneHolds(writes, 1, 0));
        auto waiting = std::async(
            std::launch::async, [&] { return second->send("POST", "//auth/insertGroupApi", "name=second"); });
        QVERIFY(laneHolds(writes, 1, 1));
        if (queue == 1) {
            // The line is full: refused at once, while the other two still hold their places.
            const HttpsTestClient::Answer refused =
                third->send("POST", "//auth/insertGroupApi", "name=third");
            QCOMPARE(refused.status, 503L);
            QCOMPARE(refused.code(), 503);
            QCOMPARE(refused.retryAfter, std::string("5"));
            QVERIFY(laneHolds(writes, 1, 1));
        } else {
            // The time the one in line must wait past: the lane's limit itself, not an ordering.
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs + 1));
        }
        hold.release();
        QCOMPARE(running.get().code(), 0);
        const HttpsTestClient::Answer lined = waiting.get();
        if (queue == 1) {
            QCOMPARE(lined.code(), 0); // it had its place in line
        } else {
            QCOMPARE(lined.status, 503L);
            QCOMPARE(lined.code(), 503);
            QCOMPARE(lined.retryAfter, std::string("5"));
        }
    }

    // A request whose client has gone while it waited is not carried out.
    void jobOfClientThatLeftIsSkipped() {
        ServiceHarness harness;
        QVERIFY(harness.started());
        auto first = harness.verifiedClient();
        auto last = harness.verifiedClient();
        const std::string cookie = sessionCookie(harness);
        WriterHold hold(harness.databasePath());
        auto running = std::async(std::launch::async,
                                  [&] { return first->send("POST", "//auth/insertGroupApi", "name=first"); });
        QVERIFY(laneHolds(harness.lanes().writes, 1, 0));
        sendAndLeave(harness.port(), formRequest("PUT", "//auth/updateCommonTitleApi", "title=left", cookie));
        sendAndLeave(harness.port(), formRequest("PUT", "//auth/updateCommonTitleApi", "title=left", cookie));
        QVERIFY(laneHolds(harness.lanes().writes, 1, 2));
        hold.release();
        QCOMPARE(running.get().code(), 0);
        // Lined up after the two that left: once it is answered, their turns have passed.
        QCOMPARE(last->send("POST", "//auth/insertGroupApi", "name=last").code(), 0);
        const auto common = harness.verifiedClient()->get("//auth/queryCommonApi");
        QVERIFY(common.data().value("title", std::string()) != "left");
    }

    // A connection whose request only waits in a lane holds nothing a newcomer needs: with the
    // cap full of them, a new client is still answered.
    void connectionWaitingInLaneMakesRoom() {
        ServiceHarness::Options options;
        options.maxConnections = 3;
        ServiceHarness harness(options);
        QVERIFY(harness.started());
        auto first = harness.verifiedClient();
        const std::string cookie = sessionCookie(harness);
        WriterHold hold(harness.databasePath());
        auto running = std::async(std::launch::async,
                                  [&] { return first->send("POST", "//auth/insertGroupApi", "name=first"); });
        QVERIFY(laneHolds(harness.lanes().writes, 1, 0));
        // Two more in line, from clients that would not try again on another connection.
        std::vector<std::future<RawTlsExchange>> waiting;
        for (const std::string name : {"second", "third"}) {
            waiting.push_back(std::async(std::launch::async, [&harness, cookie, name] {
                return RawTlsExchange(harness.port(),
                                      tally::testsupport::TestPki::shared().caCertFile.toStdString(),
                                      formRequest("POST", "//auth/insertGroupApi", "name=" + name, cookie));
            }));
            QVERIFY(laneHolds(harness.lanes().writes, 1, waiting.size()));
        }
        const auto newcomer = harness.newClient()->get("//auth/heartbeatServerStateApi");
        hold.release();
        QVERIFY2(newcomer.code() == 0, newcomer.body.c_str());
        QCOMPARE(running.get().code(), 0); // worked on when the newcomer came: never cut
        // The one cut to make room had waited longest in line; it got no answer, and its change
        // was not made behind its back.
        const RawTlsExchange cut = waiting[0].get();
        QCOMPARE(cut.status(), 0);
        QVERIFY(cut.closed);
        QVERIFY(!hasGroup(harness, "second"));
        waiting[1].get();
    }

    // Searches, deep pages and pictures go to lanes of their own, never to the threads that
    // answer small reads; what will only be refused is answered at once.
    void costlyRequestsGoToTheirLanes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<TallyService::Lane>("lane");
        using Lane = TallyService::Lane;
        QTest::newRow("search") << "GET"
                                << "//auth/searchTallyApi?key=AB" << true << Lane::Search;
        QTest::newRow("search without session") << "GET"
                                                << "//auth/searchTallyApi?key=AB" << false << Lane::Immediate;
        QTest::newRow("first page") << "GET"
                                    << "//auth/tallyListByPageApi?pageNum=1" << true << Lane::Immediate;
        QTest::newRow("last shallow page")
            << "GET"
            << "//auth/tallyListByPageApi?pageNum=50" << true << Lane::Immediate;
        QTest::newRow("first deep page") << "GET"
                                         << "//auth/tallyListByPageApi?pageNum=51" << true << Lane::DeepPage;
        QTest::newRow("malformed page") << "GET"
                                        << "//auth/tallyListByPageApi?pageNum=x" << true << Lane::Immediate;
        QTest::newRow("picture") << "GET"
                                 << "//390/844/?random=5" << false << Lane::Picture;
        QTest::newRow("no picture path") << "GET"
                                         << "/a/b/" << false << Lane::Immediate;
        QTest::newRow("long list") << "GET"
                                   << "//auth/tallyListByStateApi?state=0" << true << Lane::LongAnswer;
        QTest::newRow("record") << "GET"
                                << "//auth/queryTallyApi?id=1" << true << Lane::Immediate;
    }
    void costlyRequestsGoToTheirLanes() {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(bool, withSession);
        QFETCH(TallyService::Lane, lane);
        QTemporaryDir dir;
        TallyService service;
        TallyService::Settings settings;
        settings.databasePath = dir.filePath("lanes.db").toStdString();
        settings.kdfIterations = 1000;
        settings.initialSecode = std::string(ServiceHarness::secode);
        settings.logSink = [](const std::string&) {};
        std::string error;
        QVERIFY2(service.open(settings, error), error.c_str());
        tally::service::ServiceRequest request;
        if (withSession) {
            request.method = "POST";
            request.target = "//auth/verifySecodeApi";
            request.contentType = "application/x-www-form-urlencoded";
            request.body = std::string("secode=") + ServiceHarness::secode;
            const std::string setCookie = service.handle(request).setCookie;
            request.cookie = setCookie.substr(0, setCookie.find(';'));
        }
        request.method = method.toStdString();
        request.target = target.toStdString();
        request.body.clear();
        QCOMPARE(service.laneOf(request), lane);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceLanes)
#include "tst_ServiceLanes.moc"
