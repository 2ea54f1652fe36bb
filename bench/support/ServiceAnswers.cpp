#include "bench/support/ServiceAnswers.h"

#include "service/CodeMaker.h"
#include "service/SqliteDatabase.h"
#include "service/TallyStore.h"
#include "service/TimeText.h"

#include <QTemporaryDir>
#include <array>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using tally::service::CodeMaker;
using tally::service::SqliteDatabase;
using tally::service::TallyStore;
using tally::service::TimeText;

namespace {

// What customers type into remarks and hints: empty most often, then words and sentences of
// every length in Chinese, Latin letters or both, now and then an emoji or a quote.
const std::array<const char*, 24> kPhrases = {"老客户",
                                              "续费",
                                              "VIP",
                                              "试用",
                                              "张三",
                                              "李四的店",
                                              "wholesale",
                                              "reseller",
                                              "渠道A",
                                              "线下活动赠送",
                                              "demo build",
                                              "测试用，勿发",
                                              "华东区",
                                              "🎁 礼品",
                                              "\"特价\"",
                                              "Berlin",
                                              "杭州 西湖店",
                                              "退款后作废",
                                              "备用",
                                              "客服 #12",
                                              "a/b 测试",
                                              "Ünïcödé",
                                              "长期合作伙伴，年底统一结算",
                                              "QA"};

std::string phrase(std::mt19937& random, int maxWords) {
    const int words = 1 + int(random() % unsigned(maxWords));
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            text += random() % 2 ? " " : "，";
        }
        text += kPhrases[random() % kPhrases.size()];
    }
    return text;
}

// Empty for `emptyShare` of the calls, else a phrase.
std::string sometimes(std::mt19937& random, double emptyShare, int maxWords) {
    return std::uniform_real_distribution<double>(0, 1)(random) < emptyShare ? std::string()
                                                                             : phrase(random, maxWords);
}

const std::array<const char*, 7> kUnits = {"second", "minute", "hour", "day", "week", "month", "year"};
const std::array<const char*, 12> kGroups = {"默认分组",    "VIP 用户",   "试用",      "华东经销商",
                                             "Partners EU", "内部测试",   "活动 2024", "老客户",
                                             "渠道B",       "Reseller 7", "学校",      "空分组备用"};

// Returns the time of the last generation.
std::int64_t makeCodes(TallyStore& store, const ServiceAnswers::Shape& shape, std::int64_t start) {
    std::mt19937 random(shape.seed);
    std::vector<std::int64_t> groups;
    for (const char* name : kGroups) {
        groups.push_back(store.insertGroup(name).value_or(1));
    }
    std::int64_t generationTime = start;
    int made = 0;
    while (made < shape.codes) {
        // One generation: up to 100 codes made at one moment, with one unit, group and hint.
        const int count = std::min(1 + int(random() % 100), shape.codes - made);
        generationTime += 600 + std::int64_t(random() % 86400);
        const char* unit = kUnits[random() % kUnits.size()];
        const std::int64_t duration = 1 + std::int64_t(random() % 365);
        const std::int64_t group = groups[random() % groups.size()];
        const std::string hint = sometimes(random, 0.5, 4);
        const bool mark = random() % 2;
        for (int i = 0; i < count; ++i, ++made) {
            TallyStore::NewCode code;
            code.tally = CodeMaker::make(mark ? std::optional<char>(CodeMaker::unitLetter(unit))
                                              : std::optional<char>())
                             .value_or("CODE" + std::to_string(made));
            code.createtime = generationTime;
            code.duration = duration;
            code.unit = unit;
            code.groupId = group;
            code.hint = hint;
            code.remark = sometimes(random, 0.6, 6);
            code.open = random() % 10 == 0 ? 0 : 1;
            if (std::uniform_real_distribution<double>(0, 1)(random) < shape.usedShare) {
                // Each used code started at its own moment: a customer's users do not start
                // together.
                const std::int64_t begin = generationTime + 1 + std::int64_t(made) * 7 + random() % 7;
                code.state = 1;
                code.begintime = begin;
                code.endtime = TimeText::add(begin, unit, int(duration));
                code.launch = std::int64_t(random() % 500);
            }
            store.insertCode(code);
        }
    }
    return generationTime;
}

// The page answer of `pageNum` as the service writes it from `store` at `now`.
QByteArray writePage(TallyStore& store, std::int64_t now, int pageNum, int pageSize) {
    // The list is written a slice at a time (a tree of 100,000 codes would take gigabytes), each
    // slice by the service's own writer; joined, the slices are the text one dump would give.
    std::string list = "[";
    constexpr std::int64_t slice = 2000;
    const std::int64_t first = std::int64_t(pageNum - 1) * pageSize;
    for (std::int64_t offset = first; offset < first + pageSize; offset += slice) {
        const nlohmann::json codes = store.codePage(offset, std::min(slice, first + pageSize - offset), now);
        if (codes.empty()) {
            break;
        }
        std::string text = codes.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (list.size() > 1) {
            list += ',';
        }
        list.append(text, 1, text.size() - 2);
    }
    list += ']';
    // The envelope as the service writes it (its keys in the writer's order), the list in place.
    const nlohmann::json body = {{"code", 0},
                                 {"message", "加载成功"},
                                 {"data",
                                  {{"list", nlohmann::json::array()},
                                   {"total", store.codeCount()},
                                   {"pageNum", pageNum},
                                   {"pageSize", pageSize}}}};
    std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string emptyList = "\"list\":[]";
    text.replace(text.find(emptyList), emptyList.size(), "\"list\":" + list);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

namespace ServiceAnswers {

std::int64_t fillStore(TallyStore& store, const Shape& shape) {
    const std::int64_t start = 1'700'000'000; // November 2023
    return makeCodes(store, shape, start);
}

QList<QByteArray> pageAnswers(const Shape& shape, int pages) {
    QTemporaryDir folder;
    SqliteDatabase db;
    std::string error;
    if (!folder.isValid() || !db.open(folder.filePath(QStringLiteral("bench.db")).toStdString(), error)) {
        throw std::runtime_error("no database for the bench's answers: " + error);
    }
    TallyStore store(db);
    store.createSchema();
    std::int64_t last = 0;
    db.transaction([&] { last = fillStore(store, shape); });
    // Asked a while after the last generation, so that some codes have expired and some not.
    const std::int64_t now = last + 200LL * 86400;
    const int pageSize = shape.pageSize > 0 ? shape.pageSize : shape.codes;
    QList<QByteArray> answers;
    for (int page = shape.pageNum; page < shape.pageNum + pages; ++page) {
        answers.append(writePage(store, now, page, pageSize));
    }
    return answers;
}

QByteArray pageAnswer(const Shape& shape) {
    return pageAnswers(shape, 1).front();
}

QByteArray withReadingRoom(const QByteArray& answer) {
    QByteArray bytes;
    bytes.reserve(answer.size() + 64);
    bytes.append(answer);
    return bytes;
}

} // namespace ServiceAnswers
