// Answers whose cost or size grows with the data: pages read from known boundaries give the
// rows that counting the offset gives, whatever changed between pages and on whichever snapshot;
// the filter lists, read from the store while they are sent, are byte for byte the whole list
// written at once, stay on the snapshot they began on, and let go of their reader and slot when
// the client leaves half-way.
#include "service/StoreReaderPool.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <sys/socket.h>
#include <sys/time.h>

using tally::service::StoreReaderPool;
using tally::service::TallyStore;
using tally::servicetest::ServiceHarness;

namespace {

using Ids = std::vector<std::int64_t>;

// Texts that JSON must escape, or that are no UTF-8 at all, so that every way a row is written
// meets its escapes.
const std::vector<std::string> awkwardTexts{
    "",
    "plain",
    "quote \" and back\\slash",
    "tab\tline\nreturn\r",
    "\x01\x1f control",
    "中文备注 ✓ 😀",
    "</script><b>",
    "bad \xff\xfe utf-8",
};

Ids idsOf(const nlohmann::json& list) {
    Ids ids;
    for (const auto& code : list) {
        ids.push_back(code["id"].get<std::int64_t>());
    }
    return ids;
}

// What paging by counting the offset gives, on the store's current snapshot.
Ids offsetPage(TallyStore& store, std::int64_t offset, std::int64_t size) {
    auto s = store.database().prepare("SELECT id FROM tally ORDER BY id DESC LIMIT ?1 OFFSET ?2");
    s.bind(1, size).bind(2, offset);
    Ids ids;
    while (s.step()) {
        ids.push_back(s.integer(0));
    }
    return ids;
}

QString show(const Ids& ids) {
    QStringList out;
    for (const std::int64_t id : ids) {
        out << QString::number(id);
    }
    return out.join(',');
}

// A store with a writer and a pool of readers sharing page boundaries, as the service has.
struct PagedStore {
    QTemporaryDir dir;
    std::string path = dir.filePath("pages.db").toStdString();
    tally::service::SqliteDatabase db;
    std::unique_ptr<TallyStore> writer;
    std::unique_ptr<StoreReaderPool> readers;
    std::int64_t group = 0;
    int made = 0;

    PagedStore() {
        std::string error;
        db.open(path, error);
        writer = std::make_unique<TallyStore>(db);
        writer->createSchema();
        group = *writer->insertGroup("G");
        readers = std::make_unique<StoreReaderPool>(path);
    }
    void add(int count) {
        db.transaction([&] {
            for (int i = 0; i < count; ++i) {
                TallyStore::NewCode code;
                code.tally = "K" + std::to_string(made++);
                code.groupId = group;
                code.state = made % 3 == 0 ? 1 : 0;
                writer->insertCode(code);
            }
        });
    }
};

// Page sizes and depths around the boundaries (every 512th code) and past the end.
const std::vector<std::pair<std::int64_t, std::int64_t>> probes{
    {0, 20},    {20, 20},     {500, 20},  {511, 1},   {512, 20},  {1000, 20}, {1023, 3},
    {1024, 20}, {1536, 1000}, {1990, 20}, {2040, 20}, {2300, 20}, {9000, 20},
};

} // namespace

class tst_ServiceLongAnswers : public QObject {
    Q_OBJECT

private slots:
    // Each change runs between two rounds of pages: the second round must see it.
    void keysetPagesEqualOffsetPages_data() {
        QTest::addColumn<std::function<void(PagedStore&)>>("change");
        QTest::newRow("nothing") << std::function<void(PagedStore&)>([](PagedStore&) {});
        QTest::newRow("single deletes") << std::function<void(PagedStore&)>([](PagedStore& s) {
            for (const std::int64_t id : {2000, 1700, 1300, 1250, 700, 3, 1}) {
                s.writer->deleteCode(id);
            }
        });
        QTest::newRow("criterion delete") << std::function<void(PagedStore&)>(
            [](PagedStore& s) { QVERIFY(s.writer->deleteByState(1) > 0); });
        QTest::newRow("batch delete") << std::function<void(PagedStore&)>([](PagedStore& s) {
            QCOMPARE(int(s.writer->batchDelete({"K5", "K600", "NOPE", "K1999"}).size()), 4);
        });
        QTest::newRow("new codes") << std::function<void(PagedStore&)>([](PagedStore& s) { s.add(700); });
        QTest::newRow("generated codes") << std::function<void(PagedStore&)>([](PagedStore& s) {
            QVERIFY(s.writer->generate("day", 1, 37, s.group, false, "", 0).has_value());
        });
        QTest::newRow("everything deleted") << std::function<void(PagedStore&)>(
            [](PagedStore& s) { QVERIFY(s.writer->deleteByGroup(s.group) > 0); });
    }
    void keysetPagesEqualOffsetPages() {
        QFETCH(std::function<void(PagedStore&)>, change);
        PagedStore store;
        store.add(2050);
        for (int round = 0; round < 2; ++round) {
            // Deep pages first, then shallow ones: boundaries learned by one serve the next.
            for (int pass = 0; pass < 2; ++pass) {
                for (auto it = probes.rbegin(); it != probes.rend(); ++it) {
                    StoreReaderPool::Snapshot snapshot(*store.readers);
                    const Ids expected = offsetPage(snapshot.store(), it->first, it->second);
                    const Ids paged = idsOf(snapshot.store().codePage(it->first, it->second, 0));
                    QVERIFY2(paged == expected, qPrintable(QString("round %1, offset %2: %3 instead of %4")
                                                               .arg(round)
                                                               .arg(it->first)
                                                               .arg(show(paged), show(expected))));
                }
            }
            if (round == 0) {
                change(store);
            }
        }
    }

    // A reader still on the snapshot before a change pages that snapshot, though another reader
    // has learned the boundaries of the changed list meanwhile, and the reverse.
    void olderSnapshotPagesItsOwnList() {
        PagedStore store;
        store.add(2050);
        auto before = std::make_unique<StoreReaderPool::Snapshot>(*store.readers);
        const Ids oldDeep = offsetPage(before->store(), 1600, 20); // also fixes the snapshot
        store.writer->deleteByState(1);
        {
            StoreReaderPool::Snapshot after(*store.readers);
            QCOMPARE(idsOf(after.store().codePage(1300, 20, 0)), offsetPage(after.store(), 1300, 20));
        }
        QCOMPARE(idsOf(before->store().codePage(1600, 20, 0)), oldDeep);
        QCOMPARE(idsOf(before->store().codePage(1300, 20, 0)), offsetPage(before->store(), 1300, 20));
        before.reset();
        StoreReaderPool::Snapshot later(*store.readers);
        QCOMPARE(idsOf(later.store().codePage(1600, 20, 0)), offsetPage(later.store(), 1600, 20));
    }

    // Over HTTPS: each filter list, in several pieces, is the whole list written at once.
    void streamedListIsTheWholeList_data() {
        QTest::addColumn<std::string>("query");
        QTest::addColumn<std::function<bool(const nlohmann::json&)>>("keeps");
        using Keep = std::function<bool(const nlohmann::json&)>;
        QTest::newRow("group") << std::string("tallyListByGroupIDApi?groupid=1")
                               << Keep([](const nlohmann::json& c) { return c["groupid"] == 1; });
        QTest::newRow("empty group") << std::string("tallyListByGroupIDApi?groupid=2")
                                     << Keep([](const nlohmann::json&) { return false; });
        QTest::newRow("state") << std::string("tallyListByStateApi?state=0")
                               << Keep([](const nlohmann::json& c) { return c["state"] == 0; });
        QTest::newRow("open") << std::string("tallyListByOpenApi?open=1")
                              << Keep([](const nlohmann::json& c) { return c["open"] == 1; });
        QTest::newRow("expired") << std::string("tallyListByExpireApi")
                                 << Keep([](const nlohmann::json& c) { return c["expire"] == 1; });
    }
    void streamedListIsTheWholeList() {
        QFETCH(std::string, query);
        QFETCH(std::function<bool(const nlohmann::json&)>, keeps);
        ServiceHarness harness;
        QVERIFY2(harness.started(), harness.error().c_str());
        addAwkwardCodes(harness, 2000);
        nlohmann::json expected = nlohmann::json::array();
        for (const auto& code : harness.store().codePage(0, 1'000'000, harness.now())) {
            if (keeps(code)) {
                expected.push_back(code);
            }
        }
        const auto answer = harness.verifiedClient()->sendUnparsed("GET", "//auth/" + query);
        QVERIFY2(answer.status == 200, answer.body.c_str());
        QCOMPARE(answer.body, wholeAnswer(expected));
    }

    // A list being sent stays on the snapshot it began on: codes deleted meanwhile are still in
    // it, and nothing is torn.
    void streamedListKeepsItsSnapshot() {
        ServiceHarness harness;
        QVERIFY2(harness.started(), harness.error().c_str());
        addAwkwardCodes(harness, 2000);
        const nlohmann::json before = harness.store().codePage(0, 1'000'000, harness.now());
        SlowReader reader(harness, "//auth/tallyListByGroupIDApi?groupid=1");
        QVERIFY(reader.readAtLeast(1000));
        QVERIFY(harness.store().deleteByGroup(1) > 0);
        QVERIFY(reader.readToEnd());
        QCOMPARE(reader.body(), wholeAnswer(before));
        QCOMPARE(harness.verifiedClient()->get("//auth/tallyListByGroupIDApi?groupid=1").data().size(),
                 std::size_t(0));
    }

    // A client that leaves half-way lets go of its slot (the only one here) and of its snapshot.
    void clientLeavingMidStreamFreesSlotAndSnapshot() {
        ServiceHarness::Options options;
        options.longAnswersHeld = 1;
        options.stallGrace = std::chrono::seconds(60); // the slot must come free by the leaving alone
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        addAwkwardCodes(harness, 2000);
        {
            SlowReader reader(harness, "//auth/tallyListByGroupIDApi?groupid=1");
            QVERIFY(reader.readAtLeast(1000));
        } // leaves with most of the list unread
        auto client = harness.verifiedClient();
        client->setTimeout(20);
        QCOMPARE(client->get("//auth/tallyListByStateApi?state=1").code(), 0);
        // No reader is left on an old snapshot: a change can be folded back into the file
        // completely (a reader on an old snapshot holds it up until the busy wait runs out).
        QVERIFY(harness.store().deleteByState(1) > 0);
        auto checkpoint = harness.store().database().prepare("PRAGMA wal_checkpoint(TRUNCATE)");
        QVERIFY(checkpoint.step());
        QCOMPARE(checkpoint.integer(0), std::int64_t(0));
    }

private:
    // The answer as it was written before lists were streamed: the envelope's code and message,
    // then the data, the whole list dumped at once.
    static std::string wholeAnswer(const nlohmann::json& list) {
        std::string head = nlohmann::json{{"code", 0}, {"message", "查询成功"}}.dump();
        head.back() = ',';
        return head + "\"data\":" + list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
    }

    // `count` codes in group 1 (group 2 stays empty), with awkward hints and remarks, every
    // state, switch and end time.
    static void addAwkwardCodes(ServiceHarness& harness, int count) {
        TallyStore& store = harness.store();
        const std::int64_t group = *store.insertGroup("Long \"one\"");
        QCOMPARE(group, std::int64_t(1));
        QCOMPARE(*store.insertGroup("Empty"), std::int64_t(2));
        const std::int64_t now = harness.now();
        store.database().transaction([&] {
            for (int i = 0; i < count; ++i) {
                TallyStore::NewCode code;
                code.tally = "AWK-" + std::to_string(i);
                code.createtime = now - i;
                code.groupId = group;
                code.state = i % 2;
                code.open = i % 5 == 0 ? 0 : 1;
                if (i % 3 == 1) {
                    code.begintime = now - 100;
                    code.endtime = i % 2 == 0 ? now - 10 : now + 86400 * (i % 40);
                }
                code.hint = awkwardTexts[static_cast<std::size_t>(i) % awkwardTexts.size()];
                code.remark = awkwardTexts[static_cast<std::size_t>(i / 7) % awkwardTexts.size()] +
                              std::string(static_cast<std::size_t>(i % 50), 'r');
                store.insertCode(code);
            }
        });
    }

    // A raw connection that asks for a list and reads its answer as slowly as the test says,
    // decoding the chunks of the body.
    class SlowReader {
    public:
        SlowReader(ServiceHarness& harness, const std::string& target)
            : m_tls(boost::asio::ssl::context::tls_client), m_stream(m_io, m_tls) {
            namespace asio = boost::asio;
            const auto verified = harness.newClient()->send("POST", "//auth/verifySecodeApi",
                                                            std::string("secode=") + ServiceHarness::secode);
            const std::string cookie = verified.setCookie.substr(0, verified.setCookie.find(';'));
            m_tls.load_verify_file(tally::testsupport::TestPki::shared().caCertFile.toStdString());
            boost::system::error_code ec;
            // A small window, so that the service is still sending while the test acts.
            m_stream.lowest_layer().open(asio::ip::tcp::v4(), ec);
            m_stream.lowest_layer().set_option(asio::socket_base::receive_buffer_size(4096), ec);
            m_stream.lowest_layer().connect({asio::ip::make_address("127.0.0.1"), harness.port()}, ec);
            timeval guard{20, 0};
            ::setsockopt(m_stream.lowest_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard,
                         sizeof guard);
            m_stream.handshake(asio::ssl::stream_base::client, ec);
            const std::string request = "GET " + target +
                                        " HTTP/1.1\r\nHost: localhost\r\nCookie: " + cookie +
                                        "\r\nConnection: close\r\n\r\n";
            asio::write(m_stream, asio::buffer(request), ec);
            m_ok = !ec;
        }
        ~SlowReader() {
            boost::system::error_code ignored;
            m_stream.lowest_layer().close(ignored);
        }

        bool readAtLeast(std::size_t bytes) {
            while (m_ok && m_received.size() < bytes) {
                readSome();
            }
            return m_received.size() >= bytes;
        }
        // Until the service closes the connection after the last chunk.
        bool readToEnd() {
            while (m_ok) {
                readSome();
            }
            return m_ended;
        }
        // The body with its chunks joined; empty when the answer is not a whole chunked one.
        std::string body() const {
            std::size_t at = m_received.find("\r\n\r\n");
            if (at == std::string::npos ||
                m_received.substr(0, at).find("Transfer-Encoding: chunked") == std::string::npos) {
                return {};
            }
            at += 4;
            std::string joined;
            for (;;) {
                const std::size_t line = m_received.find("\r\n", at);
                if (line == std::string::npos) {
                    return {};
                }
                const std::size_t size = std::stoul(m_received.substr(at, line - at), nullptr, 16);
                if (size == 0) {
                    return joined;
                }
                joined += m_received.substr(line + 2, size);
                at = line + 2 + size + 2;
            }
        }

    private:
        void readSome() {
            char chunk[4096];
            boost::system::error_code ec;
            const std::size_t n = m_stream.read_some(boost::asio::buffer(chunk), ec);
            m_received.append(chunk, n);
            if (ec) {
                m_ok = false;
                m_ended = ec == boost::asio::error::eof || ec == boost::asio::ssl::error::stream_truncated;
            }
        }

        boost::asio::io_context m_io;
        boost::asio::ssl::context m_tls;
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> m_stream;
        std::string m_received;
        bool m_ok = false;
        bool m_ended = false;
    };
};

QTEST_GUILESS_MAIN(tst_ServiceLongAnswers)
#include "tst_ServiceLongAnswers.moc"
