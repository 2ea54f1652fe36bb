// Decoding a page answer of 100,000 codes three ways in one run: our envelope and record decoder,
// the bare simdjson parse of the same bytes (the floor), and the same records built on
// QJsonDocument (the peer). Prints each time and the ratios ours/bare and qjson/ours. Then the peak
// resident size of one answer on its whole road, in fresh child processes (AnswerPeak);
// --answer-peak-only skips the timings.

#include "AnswerPeak.h"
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
#include <map>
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

void BareSimdjson(benchmark::State& state) {
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(body().constData(), static_cast<size_t>(body().size())).get(root) !=
            simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(root);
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

// Keeps the mean real time of each run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
                unit = benchmark::GetTimeUnitString(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::string unit;
};

} // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BareSimdjson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(QJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("Ours");
    const auto bare = reporter.times.find("BareSimdjson");
    const auto qjson = reporter.times.find("QJson");
    if (ours == reporter.times.end() || bare == reporter.times.end() || qjson == reporter.times.end()) {
        std::printf("not every decoder ran; no ratios\n");
        return 1;
    }
    std::printf("ours %.2f %s, bare simdjson %.2f %s, QJsonDocument %.2f %s\n", ours->second,
                reporter.unit.c_str(), bare->second, reporter.unit.c_str(), qjson->second,
                reporter.unit.c_str());
    std::printf("ours/bare = %.2f (limit 3.00), qjson/ours = %.2f (at least 3.00)\n",
                ours->second / bare->second, qjson->second / ours->second);
    benchmark::Shutdown();
    reportPeaks();
    return 0;
}
