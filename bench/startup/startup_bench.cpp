// Start-up to the first painted frame: the app's start screen against a bare Qt window, each in a
// fresh process of this same program, side by side in one run. Prints the ratio at the end.
#include "app/AppDelegate.h"
#include "app/RootViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const childFlag = "--startup-child";
std::string selfPath;

// Quits once the watched widget has been painted for the first time.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After this paint has finished.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
};

int runChild(int argc, char** argv, const std::string& mode) {
    QApplication app(argc, argv);
    FirstPaint watcher;
    if (mode == "bare") {
        BareWindow window;
        window.resize(375, 667);
        window.installEventFilter(&watcher);
        window.show();
        return QApplication::exec();
    }
    // The app's own launch, with its preferences in a throw-away place.
    platform::UserDefaults::setStoragePath(QDir::temp().filePath(QStringLiteral("tally-bench-startup.ini")));
    AppDelegate delegate;
    platform::UIApplication::sharedApplication()->launch(&delegate);
    platform::UIView* startView = delegate.window()->rootViewController()->view();
    startView->installEventFilter(&watcher);
    return QApplication::exec();
}

void spawnChild(benchmark::State& state, const char* mode) {
    for (auto _ : state) {
        std::string flag = childFlag;
        std::string m = mode;
        char* args[] = {selfPath.data(), flag.data(), m.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, selfPath.c_str(), nullptr, nullptr, args, environ) != 0) {
            state.SkipWithError("cannot start the child process");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child process failed");
            return;
        }
    }
}

void BM_BareQtWindowFirstFrame(benchmark::State& state) {
    spawnChild(state, "bare");
}
void BM_StartScreenFirstFrame(benchmark::State& state) {
    spawnChild(state, "app");
}
// The machine may be busy: the ratio compares the fastest of several rounds of each.
double fastest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
BENCHMARK(BM_BareQtWindowFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(12)
    ->ComputeStatistics("min", fastest)
    ->UseRealTime();
BENCHMARK(BM_StartScreenFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(12)
    ->ComputeStatistics("min", fastest)
    ->UseRealTime();

// Keeps each benchmark's real time so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> realMs;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                realMs[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], childFlag) == 0) {
        return runChild(argc, argv, argv[2]);
    }
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    selfPath = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv[0]);
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double bare = 0, app = 0;
    for (const auto& [name, ms] : reporter.realMs) {
        if (name.find("Bare") != std::string::npos) {
            bare = ms;
        } else if (name.find("StartScreen") != std::string::npos) {
            app = ms;
        }
    }
    if (bare > 0 && app > 0) {
        std::printf(
            "fastest rounds: bare Qt window %.1f ms, start screen %.1f ms; ratio %.2f (target at most 1.5)\n",
            bare, app, app / bare);
    }
    benchmark::Shutdown();
    return 0;
}
