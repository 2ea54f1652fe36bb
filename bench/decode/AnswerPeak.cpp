#include "AnswerPeak.h"

#include "bench/Interleaved.h"
#include "bench/support/ServiceAnswers.h"

#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ServiceRequest.h"
#include "platform/foundation/HttpClient.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <vector>

using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// A field of the kernel's own count for this process (kB): "VmRSS:" now, "VmHWM:" the peak.
long statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// Starts the peak afresh from what is resident now. (getrusage's ru_maxrss cannot be reset and
// survives exec, so a child of a large parent would report the parent's peak.)
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

} // namespace

QByteArray AnswerPeak::pageAnswer(int codes, double usedShare) {
    ServiceAnswers::Shape shape;
    shape.codes = codes;
    shape.usedShare = usedShare;
    return ServiceAnswers::pageAnswer(shape);
}

int AnswerPeak::runChild(const QStringList& arguments) {
    // arguments: CA file, base URL, road
    if (arguments.size() < 3) {
        return 2;
    }
    const bool readAnswer = arguments[2] != QLatin1String("unread");
    int argc = 1;
    char name[] = "answer-peak";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    platform::HttpClient::setAdditionalTrustedCaFileForTesting(arguments[0]);
    ServiceRequest::setBaseUrlForTesting(arguments[1]);

    // A first small request sets up TLS, the network thread and the cookie store: those are not
    // the answer's cost.
    bool warm = false;
    ServiceRequest::get(
        QStringLiteral("/auth/heartbeatServerStateApi"), {}, [&](const QByteArray&) { warm = true; },
        [&](const platform::HttpError&) { warm = true; });
    while (!warm) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    resetPeak();
    const long before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    qsizetype records = -1;
    // Peak so far when the handler starts (received, logged, parsed by the request steps) and
    // once the envelope is read; the records follow.
    long atHandler = 0;
    long atEnvelope = 0;
    bool done = false;
    ServiceRequest::get(
        QStringLiteral("/auth/tallyListByPageApi"), platform::ParameterSet().setInteger("pageNum", 1),
        [&](const RequestAnswer& answer) {
            atHandler = statusKb("VmHWM:");
            if (readAnswer) {
                // What the code list does with a page: the envelope and the records of "list".
                const auto page = answer.dictionaryWithRecords<TallyModel>("list");
                atEnvelope = statusKb("VmHWM:");
                records = page.records && page.envelope.isSuccess() ? page.records->size() : 0;
            } else {
                atEnvelope = atHandler;
                records = 1; // the request steps still read its code after this
            }
            done = true;
        },
        [&](const platform::HttpError& error) {
            std::fprintf(stdout, "error %s\n", error.fullDescription().toUtf8().constData());
            done = true;
        });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 elapsed = timer.elapsed();
    const long peak = statusKb("VmHWM:");
    std::fprintf(stdout, "%ld %ld %lld %lld %ld %ld\n", before, peak, static_cast<long long>(records),
                 static_cast<long long>(elapsed), atHandler, atEnvelope);
    return records > 0 ? 0 : 1;
}

void AnswerPeak::report(const QString& program, const QList<int>& sizesMiB, Road road, double usedShare) {
    const char* roads[] = {"received, logged, decoded into records",
                           "received, searched for the security code for the log, decoded into records",
                           "received, logged, dropped unread; its code read by the request steps"};
    std::printf("peak resident size of one page answer (%s; %.0f%% of the codes used), medians of %d fresh "
                "runs, goal at most %.2fx the answer:\n",
                roads[int(road)], usedShare * 100, repeats, goal);
    const double bytesPerCode = static_cast<double>(pageAnswer(1000, usedShare).size()) / 1000;
    for (const int mib : sizesMiB) {
        const int codes = static_cast<int>(mib * kMiB / bytesPerCode);
        QByteArray body = pageAnswer(codes, usedShare);
        if (road == Road::ReadAfterSecretCheck) {
            // One remark near the end names the key; the log must then look through the answer.
            const QByteArray key = R"("remark":")";
            body.insert(body.lastIndexOf(key) + key.size(), "SECODE ");
        }
        const double bytes = static_cast<double>(body.size());
        ScriptedServer server;
        server.setDefaultAnswer(ScriptedAnswer::json(body));
        body = {};
        // Peak, at the handler's start and after its reading, each over the idle client and in
        // answers; and the time.
        std::vector<double> peak, atHandler, afterReading, milliseconds;
        QString failure;
        for (int run = 0; run < repeats && failure.isEmpty(); ++run) {
            // The warm-up request gets a small answer: a large one would leave the reader's buffers
            // resident before the measured answer arrives, and hide their cost.
            server.enqueue(ScriptedAnswer::json(R"({"code":0})"));
            QProcess child;
            child.setStandardErrorFile(QProcess::nullDevice()); // the log lines are written, not shown
            child.start(program,
                        {QString::fromLatin1(childSwitch), TestPki::shared().caCertFile, server.baseUrl(),
                         road == Road::Unread ? QStringLiteral("unread") : QStringLiteral("read")});
            if (!child.waitForFinished(600'000)) {
                failure = QStringLiteral("the child did not finish");
                break;
            }
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || fields.size() < 6) {
                failure = QStringLiteral("the answer was not decoded (%1)")
                              .arg(QString::fromUtf8(fields.join(' ')));
                break;
            }
            const double before = fields[0].toDouble() * 1024;
            const auto times = [&](int field) { return (fields[field].toDouble() * 1024 - before) / bytes; };
            peak.push_back(times(1));
            milliseconds.push_back(fields[3].toDouble());
            atHandler.push_back(times(4));
            afterReading.push_back(times(5));
        }
        if (!failure.isEmpty()) {
            std::printf("  %4d MiB: %s\n", mib, failure.toUtf8().constData());
            continue;
        }
        const double peakTimes = bench::median(peak);
        std::printf(
            "  answer %6.1f MiB (%d codes): peak %7.1f MiB over the idle client = %.2fx the answer (%s), "
            "%.0f ms (peak %.2fx when the handler starts, %.2fx after the handler's reading)\n",
            bytes / kMiB, codes, peakTimes * bytes / kMiB, peakTimes, peakTimes <= goal ? "met" : "MISSED",
            bench::median(milliseconds), bench::median(atHandler), bench::median(afterReading));
    }
}
