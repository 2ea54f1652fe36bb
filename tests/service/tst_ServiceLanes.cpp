// Long work waits in lanes of its own: a lane runs at most its places at once, keeps a place as
// long as a job holds it (a long answer until it is sent), queues the rest up to its limit and
// refuses beyond. Through the real service: many long answers and security-code checks at once,
// each answered in full, while small reads keep being answered.
#include "service/RequestLane.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

using tally::service::RequestLane;
using tally::servicetest::ServiceHarness;

namespace {

// Jobs that start, report it, and then hold their place until the test lets them go.
class HeldJobs {
public:
    RequestLane::Job job(int id) {
        return [this, id](RequestLane::Place place, bool) {
            std::unique_lock lock(m_mutex);
            m_started.push_back(id);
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
    std::vector<RequestLane::Place> m_places;
};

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
        QVERIFY(jobs.waitStarted(2));
        QThread::msleep(50); // give a wrongly started third job the chance to show
        QCOMPARE(jobs.started().size(), std::size_t(2));

        // A place let go starts the next job in line, in order.
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(3));
        QCOMPARE(jobs.started().back(), 3);
        QVERIFY(lane.submit(jobs.job(6)));
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(4));
        jobs.releaseFirst();
        QVERIFY(jobs.waitStarted(5));
        QCOMPARE(jobs.started(), (std::vector<int>{1, 2, 3, 4, 6}));
        jobs.releaseFirst();
        jobs.releaseFirst();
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

    // One place for long answers: eight clients ask for the whole group at once and each gets
    // all of it, in turn, while small reads go on beside them.
    void longAnswersWaitTheirTurn() {
        ServiceHarness::Options options;
        options.longAnswers = 1;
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
};

QTEST_GUILESS_MAIN(tst_ServiceLanes)
#include "tst_ServiceLanes.moc"
