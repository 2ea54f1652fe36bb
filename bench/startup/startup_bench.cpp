// Start-up to the first painted frame: the app's start screen against a bare Qt Widgets program.
// Each is its own small executable started fresh for every round (bench_startup_app links what the
// app links, bench_startup_bare links Qt Widgets alone), so each pays for exactly the libraries it
// loads. The rounds of the two are interleaved in random order, and the medians are compared.
#include "bench/support/InterleavedMedians.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double goal = 1.2;

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Starts the program and returns the seconds from its start to its first frame, or a negative
// number when it failed.
double timeToFirstFrame(const char* program) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "TALLY_FIRST_FRAME_FD=", 21) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("TALLY_FIRST_FRAME_FD=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* args[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const long long started = monotonicNanoseconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    std::string line;
    char buffer[64];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            line.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line.empty()) {
        return -1;
    }
    return double(std::atoll(line.c_str()) - started) / 1e9;
}

void firstFrame(benchmark::State& state, const char* program) {
    for (auto _ : state) {
        const double seconds = timeToFirstFrame(program);
        if (seconds < 0) {
            state.SkipWithError("the program failed before its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_BareQtWidgetsFirstFrame(benchmark::State& state) {
    firstFrame(state, TALLY_STARTUP_BARE_BIN);
}
void BM_StartScreenFirstFrame(benchmark::State& state) {
    firstFrame(state, TALLY_STARTUP_APP_BIN);
}
BENCHMARK(BM_BareQtWidgetsFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(15)
    ->UseManualTime();
BENCHMARK(BM_StartScreenFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(15)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    benchsupport::initializeInterleaved(argc, argv);
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.medians["BM_BareQtWidgetsFirstFrame"].realMs;
    const double app = reporter.medians["BM_StartScreenFirstFrame"].realMs;
    if (bare > 0 && app > 0) {
        std::printf("first frame, medians: bare Qt Widgets program %.1f ms, start screen %.1f ms; "
                    "ratio %.2f (goal at most %.1f)\n",
                    bare, app, app / bare, goal);
    }
    benchmark::Shutdown();
    return 0;
}
