// Decoding a page answer of 100,000 codes three ways, in interleaved rounds (ours, bare, QJson,
// ours, bare, QJson, ...): our envelope and record decoder; a warm bare simdjson parse of the same
// bytes that visits every member (the floor: no reader can do less); and the same records built on
// QJsonDocument (the peer). Prints the medians and the median ratios against their goals. Then the
// peak resident size of one answer on its whole road, in fresh child processes (AnswerPeak);
// --answer-peak-only skips the timings.

#include "AnswerPeak.h"
#include "bench/Interleaved.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RecordListReading.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <simdjson.h>
#include <string>

namespace {

constexpr int kCodes = 100'000;

const QByteArray& body() {
    static const QByteArray bytes = AnswerPeak::pageAnswer(kCodes);
    return bytes;
}

std::optional<QString> qText(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    if (v.isDouble()) {
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    if (v.isBool()) {
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return std::nullopt;
}

qint32 qInteger(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d > -2147483649.0 && d < 2147483648.0 ? static_cast<qint32>(d) : 0;
    }
    if (v.isBool()) {
        return v.toBool() ? 1 : 0;
    }
    if (v.isString()) {
        return ModelMapper::integerFromDecimalText(v.toString().toStdString()).value_or(0);
    }
    return 0;
}

// The same records, written the plain way on QJsonDocument.
QList<std::shared_ptr<TallyModel>> decodeWithQJson(const QByteArray& bytes) {
    QList<std::shared_ptr<TallyModel>> list;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        return list;
    }
    const QJsonObject root = document.object();
    const qint32 code = qInteger(root.value(QLatin1String("code")));
    benchmark::DoNotOptimize(code);
    const QJsonArray array =
        root.value(QLatin1String("data")).toObject().value(QLatin1String("list")).toArray();
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject o = element.toObject();
        auto c = std::make_shared<TallyModel>();
        c->setID(qInteger(o.value(QLatin1String("id"))));
        c->setCreatetime(qText(o.value(QLatin1String("createtime"))));
        c->setTally(qText(o.value(QLatin1String("tally"))));
        c->setEndtime(qText(o.value(QLatin1String("endtime"))));
        c->setBegintime(qText(o.value(QLatin1String("begintime"))));
        c->setDuration(qInteger(o.value(QLatin1String("duration"))));
        c->setUnit(qText(o.value(QLatin1String("unit"))));
        c->setUnitdis(qText(o.value(QLatin1String("unitdis"))));
        c->setGroupid(qInteger(o.value(QLatin1String("groupid"))));
        c->setRemark(qText(o.value(QLatin1String("remark"))));
        c->setHint(qText(o.value(QLatin1String("hint"))));
        c->setState(qInteger(o.value(QLatin1String("state"))));
        c->setOpen(qInteger(o.value(QLatin1String("open"))));
        c->setLaunch(qInteger(o.value(QLatin1String("launch"))));
        c->setExpire(qInteger(o.value(QLatin1String("expire"))));
        c->setDays(qInteger(o.value(QLatin1String("days"))));
        c->setAccount(qInteger(o.value(QLatin1String("account"))));
        const QJsonValue app = o.value(QLatin1String("appInfo"));
        if (app.isObject()) {
            auto a = std::make_shared<AppInfoModel>();
            a->setName(qText(app.toObject().value(QLatin1String("name"))));
            a->setAppid(qText(app.toObject().value(QLatin1String("appid"))));
            c->setAppInfo(std::move(a));
        }
        c->setAppInfoName(qText(o.value(QLatin1String("appInfoName"))));
        c->setAppInfoAppID(qText(o.value(QLatin1String("appInfoAppID"))));
        const QJsonValue group = o.value(QLatin1String("group"));
        if (group.isObject()) {
            auto g = std::make_shared<GroupModel>();
            g->setID(qInteger(group.toObject().value(QLatin1String("id"))));
            g->setName(qText(group.toObject().value(QLatin1String("name"))));
            c->setGroup(std::move(g));
        }
        c->setGroupName(qText(o.value(QLatin1String("groupName"))));
        c->setDelresult(qText(o.value(QLatin1String("delresult"))));
        list.append(std::move(c));
    }
    return list;
}

// What the code list does with a page answer.
QList<std::shared_ptr<TallyModel>> decodeOurs(const QByteArray& bytes) {
    auto page = RecordListReading::dictionary<TallyModel>(bytes, "list");
    benchmark::DoNotOptimize(page.envelope.code());
    return std::move(page.records).value_or(QList<std::shared_ptr<TallyModel>>());
}

void checkCount(benchmark::State& state, qsizetype count) {
    if (count != kCodes) {
        state.SkipWithError("the decoder lost codes");
    }
}

// The floor: what any reader of the answer must do at the least, parse it and look at every member
// (keys, texts, numbers, nested objects), with nothing kept. The parser is warm: one parser for the
// whole program, its buffers sized and touched before the first timed run, as ours reuses its own.
simdjson::dom::parser& bareParser() {
    static simdjson::dom::parser parser;
    return parser;
}

std::size_t visitAll(simdjson::dom::element element) {
    std::size_t seen = 1;
    switch (element.type()) {
    case simdjson::dom::element_type::OBJECT:
        for (const auto field : simdjson::dom::object(element)) {
            seen += field.key.size() + visitAll(field.value);
        }
        break;
    case simdjson::dom::element_type::ARRAY:
        for (const auto item : simdjson::dom::array(element)) {
            seen += visitAll(item);
        }
        break;
    case simdjson::dom::element_type::STRING:
        seen += std::string_view(element).size();
        break;
    case simdjson::dom::element_type::INT64:
        seen += static_cast<std::size_t>(int64_t(element));
        break;
    case simdjson::dom::element_type::BOOL:
        seen += bool(element) ? 1 : 0;
        break;
    default:
        break;
    }
    return seen;
}

bool bareParseAndVisit(const QByteArray& bytes) {
    simdjson::dom::element root;
    if (bareParser().parse(bytes.constData(), static_cast<size_t>(bytes.size())).get(root) !=
        simdjson::SUCCESS) {
        return false;
    }
    benchmark::DoNotOptimize(visitAll(root));
    return true;
}

void Ours(benchmark::State& state) {
    for (auto _ : state) {
        auto list = decodeOurs(body());
        checkCount(state, list.size());
        benchmark::DoNotOptimize(list);
        // Releasing the page is the caller's business, not the decoder's: keep it out of the time.
        state.PauseTiming();
        list = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

void BareParseAndVisit(benchmark::State& state) {
    for (auto _ : state) {
        if (!bareParseAndVisit(body())) {
            state.SkipWithError("parse failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

void QJson(benchmark::State& state) {
    for (auto _ : state) {
        auto list = decodeWithQJson(body());
        checkCount(state, list.size());
        benchmark::DoNotOptimize(list);
        // Releasing the page is the caller's business, not the decoder's: keep it out of the time.
        state.PauseTiming();
        list = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

constexpr int kRounds = 9;
constexpr double kGoalOverBare = 2.0;
constexpr double kGoalQJsonOverOurs = 15.0;

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], AnswerPeak::childSwitch) == 0) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        return AnswerPeak::runChild(arguments);
    }
    const QString program = QString::fromLocal8Bit(argv[0]);
    const QList<int> peakSizesMiB = {16, 48};
    const auto reportPeaks = [&] {
        int appArgc = 1;
        QCoreApplication app(appArgc, argv);
        AnswerPeak::report(program, peakSizesMiB);
        AnswerPeak::report(program, {48}, AnswerPeak::Road::ReadAfterSecretCheck);
        AnswerPeak::report(program, {48}, AnswerPeak::Road::Unread);
    };
    if (argc > 1 && std::strcmp(argv[1], "--answer-peak-only") == 0) {
        reportPeaks();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    std::printf("page answer: %d codes, %lld bytes\n", kCodes, static_cast<long long>(body().size()));
    // Every contender runs once before the rounds: buffers sized, pages touched, code paged in.
    if (decodeOurs(body()).size() != kCodes || !bareParseAndVisit(body()) ||
        decodeWithQJson(body()).size() != kCodes) {
        std::printf("a decoder failed on the page answer\n");
        return 1;
    }
    bench::registerInterleaved(
        {{"Ours", Ours}, {"BareParseAndVisit", BareParseAndVisit}, {"QJson", QJson}}, kRounds,
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5); });
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.complete("Ours", kRounds) || !reporter.complete("BareParseAndVisit", kRounds) ||
        !reporter.complete("QJson", kRounds)) {
        std::printf("not every round of every decoder ran; no ratios\n");
        return 1;
    }
    const char* unit = reporter.unit().c_str();
    std::printf("medians of %d interleaved rounds: ours %.2f %s, bare parse and visit %.2f %s, "
                "QJsonDocument %.2f %s\n",
                kRounds, reporter.medianReal("Ours"), unit, reporter.medianReal("BareParseAndVisit"), unit,
                reporter.medianReal("QJson"), unit);
    const double overBare = reporter.medianRatio("Ours", "BareParseAndVisit");
    const double qjsonOverOurs = reporter.medianRatio("QJson", "Ours");
    std::printf("ours / warm bare parse and visit = %.2f (goal at most %.2f: %s)\n", overBare, kGoalOverBare,
                overBare <= kGoalOverBare ? "met" : "MISSED");
    std::printf("QJsonDocument / ours = %.2f (goal at least %.2f: %s)\n", qjsonOverOurs, kGoalQJsonOverOurs,
                qjsonOverOurs >= kGoalQJsonOverOurs ? "met" : "MISSED");
    benchmark::Shutdown();
    reportPeaks();
    return 0;
}
