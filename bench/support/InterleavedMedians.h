#pragma once

// What the table and start-up benches share: their repetitions run interleaved in random order, so
// a busy spell of the shared machine falls on ours and the peer alike, and each benchmark's
// median is kept for the ratios printed after the table.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// benchmark::Initialize with random interleaving of the repetitions turned on.
inline void initializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
}

// Keeps the median of each benchmark (by its function name), real and CPU time in milliseconds.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double realMs = 0;
        double cpuMs = 0;
    };
    std::map<std::string, Times> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace benchsupport
