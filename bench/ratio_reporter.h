// The console report of Google Benchmark, followed by the ratios of chosen pairs of benchmarks'
// times: of the minima when the benchmarks were repeated and report a "min" statistic, of the
// medians when they were repeated without it, else of the single runs. On a shared machine other
// work only ever adds time, so the shortest repetition is the steadiest figure.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace reference {

// Registers a benchmark in milliseconds that sets each iteration's time itself (worker_passes.h)
// and also reports the shortest of its repetitions, which the ratios use.
template <typename Function>
void registerManuallyTimed(const std::string& name, Function function) {
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", [](const std::vector<double>& times) {
            return *std::min_element(times.begin(), times.end());
        });
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Which of a run's times the ratios divide. The processor time leaves out the spans in which
    // the benchmark's thread waited for a processor, which a shared machine adds at random.
    enum class Time { real, processor };

    // Each pair is a numerator and a denominator, by benchmark name.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> ratios,
                           Time time = Time::real)
        : ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)), time_(time) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = nameOf(run);
            const double time =
                time_ == Time::processor ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                minima_[name] = time;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = time;
            } else if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                singles_[name] = time;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const bool useMinima = !minima_.empty();
        const bool useMedians = !useMinima && !medians_.empty();
        std::printf("\nRatios of %s times (%s):\n", time_ == Time::processor ? "processor" : "real",
                    useMinima ? "minima" : (useMedians ? "medians" : "single runs"));
        const auto& times = useMinima ? minima_ : (useMedians ? medians_ : singles_);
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
    // The name as registered: Google Benchmark adds "/manual_time" to a benchmark that sets its
    // own times.
    static std::string nameOf(const Run& run) {
        const std::string suffix = "/manual_time";
        std::string name = run.benchmark_name();
        const std::size_t aggregate = name.find(suffix);
        return aggregate == std::string::npos ? run.run_name.function_name
                                              : name.substr(0, aggregate);
    }

    std::vector<std::pair<std::string, std::string>> ratios_;
    Time time_;
    std::map<std::string, double> minima_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

}  // namespace reference
