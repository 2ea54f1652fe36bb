// Start-up to the first painted frame: the app's start screen against a bare Qt Widgets program.
// Each is its own small executable started fresh for every launch (bench_startup_app links what the
// app links, bench_startup_bare links Qt Widgets alone), so each pays for exactly the libraries it
// loads. Two kinds of launch, each against the peer launched the same way: a first launch, with a
// home, cache and configuration folder of its own that nothing has used yet (what a new user pays),
// and a later launch, in a home that one launch before the rounds has set up. The rounds of the four
// are interleaved, and the medians are compared.
#include "bench/Interleaved.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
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

// A home folder of its own, with the cache and configuration folders in it; removed with it.
class Home {
public:
    Home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tally-startup-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
        }
    }
    ~Home() {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The environment of a launch in `home`: every folder a program keeps things in lies in it.
std::vector<std::string> environmentIn(const std::string& home, int frameFd) {
    static const char* const replaced[] = {"TALLY_FIRST_FRAME_FD=", "HOME=",          "XDG_CACHE_HOME=",
                                           "XDG_CONFIG_HOME=",      "XDG_DATA_HOME=", "XDG_STATE_HOME="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* prefix : replaced) {
            keep = keep && std::strncmp(*e, prefix, std::strlen(prefix)) != 0;
        }
        if (keep) {
            env.emplace_back(*e);
        }
    }
    env.push_back("TALLY_FIRST_FRAME_FD=" + std::to_string(frameFd));
    env.push_back("HOME=" + home);
    env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_STATE_HOME=" + home + "/.local/state");
    return env;
}

// Starts the program in `home` and returns the seconds from its start to its first frame, or a
// negative number when it failed. The program may go on after its first frame (to finish what it
// writes for the next launch); that is not timed.
double timeToFirstFrame(const char* program, const std::string& home) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    std::vector<std::string> env = environmentIn(home, fds[1]);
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
    while (line.find('\n') == std::string::npos &&
           ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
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

enum class Launch { First, Later };

void firstFrame(benchmark::State& state, const char* program, Launch launch) {
    // A later launch finds what one launch before it left.
    static std::map<std::string, std::unique_ptr<Home>> usedHomes;
    std::unique_ptr<Home>& used = usedHomes[program];
    if (launch == Launch::Later && !used) {
        used = std::make_unique<Home>();
        if (timeToFirstFrame(program, used->path()) < 0) {
            state.SkipWithError("the program failed before its first frame");
            return;
        }
    }
    for (auto _ : state) {
        const Home fresh;
        const double seconds =
            timeToFirstFrame(program, launch == Launch::First ? fresh.path() : used->path());
        if (seconds < 0) {
            state.SkipWithError("the program failed before its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

constexpr int kRounds = 15;

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    benchmark::Initialize(&argc, argv);
    const auto contender = [](const char* program, Launch launch) {
        return [program, launch](benchmark::State& state) { firstFrame(state, program, launch); };
    };
    bench::registerInterleaved({{"Bare_FirstLaunch", contender(TALLY_STARTUP_BARE_BIN, Launch::First)},
                                {"App_FirstLaunch", contender(TALLY_STARTUP_APP_BIN, Launch::First)},
                                {"Bare_LaterLaunch", contender(TALLY_STARTUP_BARE_BIN, Launch::Later)},
                                {"App_LaterLaunch", contender(TALLY_STARTUP_APP_BIN, Launch::Later)}},
                               kRounds, [](benchmark::internal::Benchmark* b) {
                                   b->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
                               });
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string launch : {"FirstLaunch", "LaterLaunch"}) {
        const std::string app = "App_" + launch;
        const std::string bare = "Bare_" + launch;
        if (!reporter.complete(app, kRounds) || !reporter.complete(bare, kRounds)) {
            std::printf("%s: not every round ran; no ratio\n", launch.c_str());
            continue;
        }
        const double ratio = reporter.medianRatio(app, bare);
        std::printf(
            "first frame, %s, medians of %d interleaved rounds: bare Qt Widgets program %.1f ms, start "
            "screen %.1f ms; ratio %.2f (goal at most %.1f: %s)\n",
            launch == "FirstLaunch" ? "first launch (fresh home, cache and configuration)" : "later launch",
            kRounds, reporter.medianReal(bare), reporter.medianReal(app), ratio, goal,
            ratio <= goal ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
