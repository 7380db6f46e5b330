#pragma once

// A console reporter that keeps each run's time per iteration (in the run's own unit), so
// a benchmark program can compare two runs at the end, and the median of each run in
// several rounds.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // A benchmark run in several rounds counts with its best: on a shared machine the
        // others mostly measure what else ran meanwhile.
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred)
                continue;
            const auto [at, fresh] =
                times.try_emplace(run.benchmark_name(), run.GetAdjustedRealTime());
            if (!fresh) at->second = std::min(at->second, run.GetAdjustedRealTime());
        }
    }
    // The time of the first run whose name begins with the prefix; NaN when none ran.
    double time(std::string_view prefix) const {
        for (const auto& [name, value] : times)
            if (name.starts_with(prefix)) return value;
        return NAN;
    }
    // The median of the first benchmark run in rounds whose name begins with the prefix;
    // NaN when none ran.
    double median(std::string_view prefix) const {
        for (const auto& [name, value] : medians)
            if (name.starts_with(prefix)) return value;
        return NAN;
    }
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

}  // namespace cadrillo::benchsupport
