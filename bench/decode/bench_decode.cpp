// Decoding a page answer of 100,000 codes, as tally-service writes it, in interleaved rounds: our
// envelope and record decoder, with the release of the page it makes inside its time (the list lets
// go of the last page when the next arrives); two warm bare simdjson readers of the same bytes that
// visit every member, each reading the answer where it lies, one through the parsed tree (DOM) and
// one on demand; the natural decoders a skilled engineer would write (NaturalPeers: simdjson's DOM
// into plain structs with every field and owned texts, the repeated ones interned, and the same with
// std::string texts); and the same fields read the plain way on QJsonDocument. The faster bare
// reader is the floor: no reader can do less; the interned peer is the decoder to be ahead of.
// Prints the medians and the median ratios against their goals. Then the peak resident size of one answer on
// its whole road, in fresh child processes (AnswerPeak); --answer-peak-only skips the timings.

#include "AnswerPeak.h"
#include "NaturalPeers.h"
#include "bench/Interleaved.h"
#include "bench/support/ServiceAnswers.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "kit/services/RequestAnswer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <simdjson.h>
#include <string>

namespace {

constexpr int kCodes = 100'000;

// Handed over as the HTTP client hands answers: with room behind them, so a reader may parse them
// where they lie.
const QByteArray& body() {
    static const QByteArray bytes =
        ServiceAnswers::withReadingRoom(ServiceAnswers::pageAnswer(ServiceAnswers::Shape{kCodes}));
    return bytes;
}

// What the code list does with a page answer.
QList<std::shared_ptr<TallyModel>> decodeOurs(const QByteArray& bytes) {
    auto page = RequestAnswer(bytes).dictionaryWithRecords<TallyModel>("list");
    benchmark::DoNotOptimize(page.envelope.code());
    return std::move(page.records).value_or(QList<std::shared_ptr<TallyModel>>());
}

void checkCount(benchmark::State& state, qsizetype count) {
    if (count != kCodes) {
        state.SkipWithError("the decoder lost codes");
    }
}

// The floor: what any reader of the answer must do at the least, parse it and look at every member
// (keys, texts, numbers, nested objects), with nothing kept. The parsers are warm: one each for the
// whole program, their buffers sized and touched before the first timed run, as ours reuses its
// own; and both read the answer where it lies, without a copy.
simdjson::dom::parser& domParser() {
    static simdjson::dom::parser parser;
    return parser;
}

simdjson::ondemand::parser& onDemandParser() {
    static simdjson::ondemand::parser parser;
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

bool domReadAll(const QByteArray& bytes) {
    simdjson::dom::element root;
    if (domParser()
            .parse(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                   false)
            .get(root) != simdjson::SUCCESS) {
        return false;
    }
    benchmark::DoNotOptimize(visitAll(root));
    return true;
}

// The same visit on demand: every key unescaped, every text unescaped, every number converted.
bool visitAll(simdjson::ondemand::value value, std::size_t& seen) {
    simdjson::ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) {
        return false;
    }
    ++seen;
    switch (type) {
    case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) {
            return false;
        }
        for (auto field : object) {
            std::string_view key;
            simdjson::ondemand::value member;
            if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
                field.value().get(member) != simdjson::SUCCESS || !visitAll(member, seen)) {
                return false;
            }
            seen += key.size();
        }
        return true;
    }
    case simdjson::ondemand::json_type::array: {
        simdjson::ondemand::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) {
            return false;
        }
        for (auto item : array) {
            simdjson::ondemand::value element;
            if (item.get(element) != simdjson::SUCCESS || !visitAll(element, seen)) {
                return false;
            }
        }
        return true;
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS) {
            return false;
        }
        seen += text.size();
        return true;
    }
    case simdjson::ondemand::json_type::number: {
        simdjson::ondemand::number number;
        if (value.get_number().get(number) != simdjson::SUCCESS) {
            return false;
        }
        seen += number.is_int64() ? static_cast<std::size_t>(number.get_int64()) : 1;
        return true;
    }
    case simdjson::ondemand::json_type::boolean: {
        bool truth = false;
        if (value.get_bool().get(truth) != simdjson::SUCCESS) {
            return false;
        }
        seen += truth ? 1 : 0;
        return true;
    }
    case simdjson::ondemand::json_type::null:
        return true;
    }
    return false;
}

bool onDemandReadAll(const QByteArray& bytes) {
    QByteArray shared = bytes; // data_ptr() is only offered on a non-const array; this does not copy
    const simdjson::padded_string_view text(
        bytes.constData(), static_cast<size_t>(bytes.size()),
        static_cast<size_t>(bytes.size() + shared.data_ptr().freeSpaceAtEnd()));
    simdjson::ondemand::document document;
    simdjson::ondemand::value root;
    if (onDemandParser().iterate(text).get(document) != simdjson::SUCCESS ||
        document.get_value().get(root) != simdjson::SUCCESS) {
        return false;
    }
    std::size_t seen = 0;
    if (!visitAll(root, seen)) {
        return false;
    }
    benchmark::DoNotOptimize(seen);
    return true;
}

void Ours(benchmark::State& state) {
    for (auto _ : state) {
        auto list = decodeOurs(body());
        checkCount(state, list.size());
        benchmark::DoNotOptimize(list);
        // The page is let go of when the next one comes: the user pays for it.
        list = {};
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

void BareDom(benchmark::State& state) {
    for (auto _ : state) {
        if (!domReadAll(body())) {
            state.SkipWithError("parse failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

void BareOnDemand(benchmark::State& state) {
    for (auto _ : state) {
        if (!onDemandReadAll(body())) {
            state.SkipWithError("parse failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

// A peer's decode with the release of what it made, as ours.
template <auto decode> void Peer(benchmark::State& state) {
    for (auto _ : state) {
        auto list = decode(body());
        checkCount(state, qsizetype(list.size()));
        benchmark::DoNotOptimize(list);
        list = {};
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

constexpr int kRounds = 9;
constexpr double kGoalOverBare = 2.0;
// QJsonDocument alone takes about 14 times the bare parse, so ours at 2 times the floor is about 7
// times faster than the plain reading.
constexpr double kGoalQJsonOverOurs = 7.0;
// Ahead of the decoder a skilled engineer would write, with the same records.
constexpr double kGoalOverInterned = 1.0;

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
        // Every code used: each carries its own begin and end time, nothing to share.
        AnswerPeak::report(program, {48}, AnswerPeak::Road::Read, 1.0);
        AnswerPeak::report(program, {48}, AnswerPeak::Road::ReadAfterSecretCheck);
        AnswerPeak::report(program, {48}, AnswerPeak::Road::Unread);
    };
    if (argc > 1 && std::strcmp(argv[1], "--answer-peak-only") == 0) {
        reportPeaks();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    std::printf("page answer as the service writes it: %d codes, %lld bytes\n", kCodes,
                static_cast<long long>(body().size()));
    // Every contender runs once before the rounds: buffers sized, pages touched, code paged in.
    if (decodeOurs(body()).size() != kCodes || !domReadAll(body()) || !onDemandReadAll(body()) ||
        NaturalPeers::qjsonPlain(body()).size() != kCodes ||
        NaturalPeers::simdjsonInterned(body()).size() != kCodes ||
        NaturalPeers::simdjsonStdString(body()).size() != kCodes) {
        std::printf("a decoder failed on the page answer\n");
        return 1;
    }
    const std::vector<std::string> names = {"Ours",     "BareDom",   "BareOnDemand",
                                            "Interned", "StdString", "QJson"};
    bench::registerInterleaved(
        {{"Ours", Ours},
         {"BareDom", BareDom},
         {"BareOnDemand", BareOnDemand},
         {"Interned", Peer<NaturalPeers::simdjsonInterned>},
         {"StdString", Peer<NaturalPeers::simdjsonStdString>},
         {"QJson", Peer<NaturalPeers::qjsonPlain>}},
        kRounds, [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5); });
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& name : names) {
        if (!reporter.complete(name, kRounds)) {
            std::printf("not every round of every decoder ran; no ratios\n");
            return 1;
        }
    }
    const char* unit = reporter.unit().c_str();
    std::printf("medians of %d interleaved rounds: ours %.2f %s, bare DOM %.2f %s, bare On-Demand %.2f %s, "
                "interned-QString peer %.2f %s, std::string peer %.2f %s, plain QJsonDocument %.2f %s\n",
                kRounds, reporter.medianReal("Ours"), unit, reporter.medianReal("BareDom"), unit,
                reporter.medianReal("BareOnDemand"), unit, reporter.medianReal("Interned"), unit,
                reporter.medianReal("StdString"), unit, reporter.medianReal("QJson"), unit);
    const double overDom = reporter.medianRatio("Ours", "BareDom");
    const double overOnDemand = reporter.medianRatio("Ours", "BareOnDemand");
    // The faster reader is the floor; taken by the ratios of the rounds, which each compare runs
    // that lay next to each other.
    const bool onDemandFloor = overOnDemand > overDom;
    const double overBare = onDemandFloor ? overOnDemand : overDom;
    const double qjsonOverOurs = reporter.medianRatio("QJson", "Ours");
    std::printf("ours / bare DOM = %.2f, ours / bare On-Demand = %.2f\n", overDom, overOnDemand);
    std::printf("ours / fastest bare reader (%s) = %.2f (goal at most %.2f: %s)\n",
                onDemandFloor ? "On-Demand" : "DOM", overBare, kGoalOverBare,
                overBare <= kGoalOverBare ? "met" : "MISSED");
    const double overInterned = reporter.medianRatio("Ours", "Interned");
    std::printf("ours / interned-QString peer = %.2f (goal at most %.2f: %s)\n", overInterned,
                kGoalOverInterned, overInterned <= kGoalOverInterned ? "met" : "MISSED");
    std::printf(
        "interned-QString peer / fastest bare reader = %.2f, std::string peer / fastest bare reader = "
        "%.2f, ours / std::string peer = %.2f\n",
        reporter.medianRatio("Interned", onDemandFloor ? "BareOnDemand" : "BareDom"),
        reporter.medianRatio("StdString", onDemandFloor ? "BareOnDemand" : "BareDom"),
        reporter.medianRatio("Ours", "StdString"));
    std::printf("plain QJsonDocument / ours = %.2f (goal at least %.2f: %s)\n", qjsonOverOurs,
                kGoalQJsonOverOurs, qjsonOverOurs >= kGoalQJsonOverOurs ? "met" : "MISSED");
    benchmark::Shutdown();
    reportPeaks();
    return 0;
}
