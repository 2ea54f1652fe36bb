#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Interleaved repetitions for the benches. The machine is shared, so its load swings while a bench
// runs: timing all of one run first and all of its peer afterwards lets a swing decide the ratio.
// Here every round runs each contender once, in the same order (A B A B ...), and the figures are
// medians over the rounds, so a slow moment falls on both sides alike and a single bad round does
// not move the result.
namespace bench {

struct Contender {
    std::string name;
    std::function<void(benchmark::State&)> body;
};

// Registers `rounds` rounds of the contenders, named "<name>/round:<k>"; `configure` sets the time
// unit, the iterations and the like on each registration.
inline void registerInterleaved(const std::vector<Contender>& contenders, int rounds,
                                const std::function<void(benchmark::internal::Benchmark*)>& configure) {
    for (int round = 1; round <= rounds; ++round) {
        for (const Contender& contender : contenders) {
            auto* registered = benchmark::RegisterBenchmark(
                (contender.name + "/round:" + std::to_string(round)).c_str(), contender.body);
            configure(registered);
        }
    }
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Keeps the time per iteration of every round of every contender, in the order the rounds ran.
class RoundsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string& full = run.run_name.function_name;
            const std::string name = full.substr(0, full.find("/round:"));
            if (run.error_occurred) {
                m_failed[name] = true;
                continue;
            }
            m_real[name].push_back(run.GetAdjustedRealTime());
            m_cpu[name].push_back(run.GetAdjustedCPUTime());
            m_unit = benchmark::GetTimeUnitString(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Whether every round of the contender ran without an error.
    bool complete(const std::string& name, int rounds) const {
        const auto times = m_real.find(name);
        return !m_failed.count(name) && times != m_real.end() && int(times->second.size()) == rounds;
    }
    double medianReal(const std::string& name) const { return median(valuesOf(m_real, name)); }
    double medianCpu(const std::string& name) const { return median(valuesOf(m_cpu, name)); }
    // The median over the rounds of a's time over b's in the same round: each ratio compares runs
    // that lay next to each other, under the same load.
    double medianRatio(const std::string& a, const std::string& b) const {
        const std::vector<double> top = valuesOf(m_real, a);
        const std::vector<double> bottom = valuesOf(m_real, b);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i) {
            if (bottom[i] > 0) {
                ratios.push_back(top[i] / bottom[i]);
            }
        }
        return median(std::move(ratios));
    }
    const std::string& unit() const { return m_unit; }

private:
    static std::vector<double> valuesOf(const std::map<std::string, std::vector<double>>& table,
                                        const std::string& name) {
        const auto found = table.find(name);
        return found == table.end() ? std::vector<double>() : found->second;
    }

    std::map<std::string, std::vector<double>> m_real;
    std::map<std::string, std::vector<double>> m_cpu;
    std::map<std::string, bool> m_failed;
    std::string m_unit;
};

} // namespace bench
