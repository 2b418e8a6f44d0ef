// The console report of Google Benchmark, followed by the ratios of chosen pairs of benchmarks'
// times: of the medians when the benchmarks were repeated, else of the single runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace reference {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Each pair is a numerator and a denominator, by benchmark name.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> ratios)
        : ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                singles_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios of times (%s):\n", medians_.empty() ? "single runs" : "medians");
        const auto& times = medians_.empty() ? singles_ : medians_;
        for (const auto& [numerator, denominator] : ratios_) {
            const auto top = times.find(numerator);
            const auto bottom = times.find(denominator);
            if (top != times.end() && bottom != times.end()) {
                std::printf("  %-36s / %-36s %6.3f\n", numerator.c_str(), denominator.c_str(),
                            top->second / bottom->second);
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::string>> ratios_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

}  // namespace reference
