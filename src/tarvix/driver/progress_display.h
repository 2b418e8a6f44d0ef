// --progress: how far each run has come and how long the run and the call are likely to take
// yet, on standard error, so that the console's own bytes on standard output stay as they are.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tarvix/bench/run_observer.h"
#include "tarvix/driver/time_estimate.h"
#include "tarvix/plan/call_plan.h"

namespace tarvix {

// Where the display writes, and what that stream leads to.
struct ProgressConsole {
    std::ostream* stream = nullptr;
    // A terminal: the display rewrites its text in place while a run works, and takes it away
    // again whenever the run's own console text goes on. Elsewhere (a file, a pipe) it writes
    // one line per run when the run ends.
    bool terminal = false;
    // Standard output leads to the same terminal, so the display's text follows the run's label
    // and status text on their line and leaves out the label itself.
    bool besideOutput = false;
    // The terminal's width; 0 when unknown, which counts as 80.
    int columns = 0;
};

// Seconds since any fixed point in time.
using SecondsClock = double (*)();
double steadySeconds();

// "0:42", "12:05", "1:02:03": whole seconds, rounded.
std::string durationText(double seconds);
// "0:42", "mind. 0:42" when it covers only part of the time, "?" when it covers nothing (or less
// than half a second).
std::string estimateText(const Estimate& estimate);

class ProgressDisplay final : public RunObserver {
  public:
    ProgressDisplay(const CallPlan& plan, std::uint32_t allowedProcessors, ProgressConsole console,
                    SecondsClock clock = &steadySeconds);

    void runStarting(std::string_view label, std::int32_t threadCount) override;
    void passesStarting() override;
    void passesRunning(std::int32_t passesDone) override;
    void passesEnded() override;
    void bytesWritten(std::int64_t written, std::int64_t total) override;
    void writingPaused() override;
    void runEnded() override;

    // The estimate behind the figures, for samples taken before the first run.
    CallTimeEstimate& estimate() { return estimate_; }

  private:
    enum class Phase { preparing, passes, writing, ended };

    Estimate runLeft(double now) const;
    // The figures of the current run, most important first.
    std::vector<std::string> fields(double now) const;
    std::string runName() const;
    // On a terminal: replaces the text shown before by the fields that fit the line.
    void show();
    // On a terminal: takes the text shown away, leaving the cursor where it was before it.
    void erase();

    CallTimeEstimate estimate_;
    std::int32_t iterations_;
    ProgressConsole console_;
    SecondsClock clock_;

    // The current run, counted over the whole call from 0.
    std::size_t index_ = 0;
    bool started_ = false;
    std::string label_;
    std::int32_t threadCount_ = 0;
    Phase phase_ = Phase::preparing;
    double runStart_ = 0;
    double passesStart_ = 0;
    double passesEnd_ = 0;
    double runEnd_ = 0;
    std::int32_t passesDone_ = 0;
    std::int64_t written_ = 0;
    std::int64_t toWrite_ = 0;
    // The characters that the display has on the terminal's line right now.
    std::size_t shown_ = 0;
};

}  // namespace tarvix
