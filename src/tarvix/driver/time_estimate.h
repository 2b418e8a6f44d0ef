// How long the rest of a call will take, estimated from what its finished runs took.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tarvix/plan/call_plan.h"

namespace tarvix {

// Seconds, and whether every part of what they cover could be estimated; when not, they are the
// part that could, so the true time is longer.
struct Estimate {
    double seconds = 0;
    bool complete = true;

    Estimate& operator+=(const Estimate& other) {
        seconds += other.seconds;
        complete = complete && other.complete;
        return *this;
    }
};

// What a finished run took: from its start to the workers' start (file, buffers, threads and the
// warm-up), the workers' passes, and the writing of its file.
struct RunTimes {
    double preparingSeconds = 0;
    double passesSeconds = 0;
    double writingSeconds = 0;
    std::int64_t bytesWritten = 0;
};

// The runs of a call in the order they take place, every thread count's runs in turn, and what
// each of them is likely to take.
//
// A run's passes are taken to last as long as those of the same generator did before, scaled by
// how many workers share a processor: with c workers on P allowed processors each pass takes
// max(1, c / P) times as long as with one worker on its own. Its preparation lasts as long as the
// last run's did, and its file goes out at the rate of the files written so far. A generator not
// measured yet, or a file before any was written, cannot be estimated. Samples taken before the
// first run stand in for what no run has measured yet.
class CallTimeEstimate {
  public:
    CallTimeEstimate(const CallPlan& plan, std::uint32_t allowedProcessors);

    std::size_t runCount() const { return runs_.size(); }
    const RunRow* row(std::size_t index) const { return runs_[index].row; }

    // Takes down a sample of one worker's pass of `row`'s generator, in seconds per byte of its
    // buffer, until a run of that generator has been measured.
    void takeSample(const RunRow* row, double secondsPerByte);
    // Takes down the sampled preparation of a run (its warm-up), until a run has been measured.
    void takePreparationSample(double seconds);

    // Takes down what run `index` took.
    void runFinished(std::size_t index, const RunTimes& times);

    // Run `index` from its start to its end: preparation, passes and writing.
    Estimate whole(std::size_t index) const;

    // What a run needs before its passes: its file, buffers, threads and warm-up.
    Estimate preparation() const;
    // The passes of run `index` from the start, as its generator's earlier runs suggest.
    Estimate passes(std::size_t index) const;
    // The writing of run `index`'s file; 0 when it writes none.
    Estimate writing(std::size_t index) const;
    // The time left after run `index` ends: every later run in full.
    Estimate after(std::size_t index) const;

    // Bytes that run `index` writes to its file.
    std::int64_t bytesToWrite(std::size_t index) const;
    // The rate at which files have been written so far, bytes per second; none before any.
    std::optional<double> writeRate() const;
    double load(std::size_t index) const;

  private:
    struct PlannedRun {
        const RunRow* row;
        std::int32_t threadCount;
    };

    std::vector<PlannedRun> runs_;
    std::int32_t iterations_;
    std::int64_t bufferBytes_;
    bool writeToFile_;
    std::uint32_t allowedProcessors_;
    // Per generator: the seconds of one pass of one worker on a processor of its own.
    std::map<const RunRow*, double> passSeconds_;
    std::optional<double> preparingSeconds_;
    double writtenSeconds_ = 0;
    std::int64_t writtenBytes_ = 0;
};

}  // namespace tarvix
