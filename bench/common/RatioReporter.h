#pragma once

// A console reporter that keeps each benchmark's time per iteration, so a program can
// print how two of its benchmarks compare once all have run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace cadrillo::benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // In the benchmark's own time unit; NaN for a benchmark that did not run.
    double time(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? NAN : it->second;
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace cadrillo::benchsupport
