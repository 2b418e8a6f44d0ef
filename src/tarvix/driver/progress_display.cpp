/*
 * Turns the events of a run into progress text: each event updates the current run's phase, time
 * stamps or counters, and fields() derives the figures from them. On a terminal, show() rewrites
 * the text in place and erase() removes it, both relying on shown_; elsewhere runEnded() writes
 * one line. The starting and ending events have to arrive in order, because a phase's length is
 * the difference of two neighbouring stamps. Ended runs feed estimate_, which predicts the work
 * still ahead.
 */
#include "tarvix/driver/progress_display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/console.h"
#include "tarvix/bench/run_texts.h"
#include "tarvix/common/program_failures.h"

namespace tarvix {
namespace {
constexpr int assumedColumns = 80;
}  // namespace

double steadySeconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so differences between two
    // readings stay usable.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string durationText(double seconds) {
    // Rounding comes before the split into units, so 59.6 seconds give 1:00 and not 0:60. Negative
    // input counts as 0.
    const auto whole = std::llround(std::max(seconds, 0.0));
    char text[32];
    if (whole >= 3600) {
        // 3725 seconds give 1:02:05: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5.
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string estimateText(const Estimate& estimate) {
    if (estimate.complete) {
        return durationText(estimate.seconds);
    }
    // A part that rounds to nothing says no more than no part at all.
    return std::llround(estimate.seconds) > 0 ? "mind. " + durationText(estimate.seconds) : "?";
}

ProgressDisplay::ProgressDisplay(const CallPlan& plan, std::uint32_t allowedProcessors,
                                 ProgressConsole console, SecondsClock clock)
    : estimate_(plan, allowedProcessors),
      iterations_(plan.run.iterations),
      console_(console),
      clock_(clock) {}

void ProgressDisplay::runStarting(std::string_view label, std::int32_t threadCount) {
    // The first run keeps index 0 and each later one adds 1, so the index follows the run order
    // that estimate_ was built with.
    index_ += started_ ? 1 : 0;
    started_ = true;
    label_ = label;
    threadCount_ = threadCount;
    phase_ = Phase::preparing;
    runStart_ = clock_();
    passesDone_ = 0;
    written_ = 0;
    // A run beyond the planned ones has no entry in estimate_; its total stays 0 until
    // bytesWritten() reports one.
    toWrite_ = index_ < estimate_.runCount() ? estimate_.bytesToWrite(index_) : 0;
}

void ProgressDisplay::passesStarting() {
    phase_ = Phase::passes;
    passesStart_ = clock_();
    show();
}

void ProgressDisplay::passesRunning(std::int32_t passesDone) {
    passesDone_ = passesDone;
    show();
}

void ProgressDisplay::passesEnded() {
    passesDone_ = iterations_;
    passesEnd_ = clock_();
    phase_ = Phase::writing;
    erase();
}

void ProgressDisplay::bytesWritten(std::int64_t written, std::int64_t total) {
    written_ = written;
    toWrite_ = total;
    show();
}

void ProgressDisplay::writingPaused() {
    erase();
}

void ProgressDisplay::runEnded() {
    runEnd_ = clock_();
    phase_ = Phase::ended;
    // Only planned runs can be recorded, since the index selects the entry in estimate_.
    if (index_ < estimate_.runCount()) {
        estimate_.runFinished(index_, {passesStart_ - runStart_, passesEnd_ - passesStart_,
                                       runEnd_ - passesEnd_, written_});
    }
    if (!console_.terminal) {
        std::string line = runName() + ": ";
        const auto figures = fields(runEnd_);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            line += (i == 0 ? "" : ", ") + figures[i];
        }
        platform::printLine(*console_.stream, line);
    }
}

Estimate ProgressDisplay::runLeft(double now) const {
    if (index_ >= estimate_.runCount()) {
        return {0, false};
    }
    switch (phase_) {
        case Phase::preparing:
        case Phase::passes: {
            Estimate left;
            const double passing = now - passesStart_;
            if (phase_ == Phase::passes && passesDone_ > 0) {
                // The run's own pace decides once a pass is done: 3 of 12 passes in 6 seconds
                // leave 6 / 3 * 9 = 18 seconds.
                left.seconds = passing / passesDone_ * (iterations_ - passesDone_);
            } else {
                // Before that, the estimate from earlier runs serves, less the time already spent
                // and not below 0. While preparing, passesStart_ still holds the previous run's
                // stamp, so `passing` must not be subtracted.
                left = estimate_.passes(index_);
                left.seconds =
                    std::max(0.0, left.seconds - (phase_ == Phase::passes ? passing : 0));
            }
            left += estimate_.writing(index_);
            return left;
        }
        case Phase::writing: {
            const double writing = now - passesEnd_;
            const std::int64_t bytesLeft = toWrite_ - written_;
            if (bytesLeft <= 0) {
                return {};
            }
            // This file's own speed is preferred: 100 MByte in 2 seconds with 300 MByte left give
            // 6 seconds.
            if (written_ > 0 && writing > 0) {
                return {static_cast<double>(bytesLeft) * writing / static_cast<double>(written_),
                        true};
            }
            // Until the first bytes are reported, the rate of earlier runs stands in; without one,
            // the rest is unknown.
            const auto rate = estimate_.writeRate();
            return rate ? Estimate{static_cast<double>(bytesLeft) / *rate, true}
                        : Estimate{0, false};
        }
        case Phase::ended:
            break;
    }
    return {};
}

std::vector<std::string> ProgressDisplay::fields(double now) const {
    Estimate callLeft = runLeft(now);
    const std::string runLeftText = estimateText(callLeft);
    // The text for the run is taken before this line, because callLeft then grows from the rest of
    // the run to the rest of the call.
    callLeft += index_ < estimate_.runCount() ? estimate_.after(index_) : Estimate{0, false};
    const std::string passes =
        "Durchgang " + std::to_string(passesDone_) + "/" + std::to_string(iterations_);
    const std::string writtenText =
        megabytes(written_) + "/" + megabytes(toWrite_) + " MByte geschrieben";
    std::vector<std::string> figures;
    // During writing the byte count takes the first place, as show() drops figures from the end
    // when the line is narrow.
    const bool writing = phase_ == Phase::writing && console_.terminal;
    figures.push_back(writing ? writtenText : passes);
    figures.push_back("noch " + runLeftText);
    figures.push_back("Aufruf noch " + estimateText(callLeft));
    figures.push_back("seit " + durationText(now - runStart_));
    if (phase_ == Phase::ended && written_ > 0) {
        figures.push_back(writtenText);
    }
    return figures;
}

std::string ProgressDisplay::runName() const {
    return label_ + ", " + std::to_string(threadCount_) + " Thread" +
           (threadCount_ == 1 ? "" : "s");
}

void ProgressDisplay::show() {
    if (!console_.terminal) {
        return;
    }
    const int columns = console_.columns > 0 ? console_.columns : assumedColumns;
    // The last column stays free: a terminal that wraps on it would move the cursor to the next
    // line, where the backspaces cannot follow.
    std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 0));
    std::string text = " ";
    if (console_.besideOutput) {
        const std::string_view status = phase_ == Phase::writing ? writingText : generatingText;
        // The run's label and status text already occupy this part of the line, so only the
        // remainder is available.
        const std::size_t used = labelField(label_).size() + status.size();
        room = room > used ? room - used : 0;
    } else {
        text = runName() + ": ";
    }
    const auto figures = fields(clock_());
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const std::string next = (i == 0 ? "" : ", ") + figures[i];
        // Figures are dropped whole, from the end. When not even the first fits, the leading text
        // goes too and nothing is shown.
        if (text.size() + next.size() > room) {
            if (i == 0) {
                text.clear();
            }
            break;
        }
        text += next;
    }
    // The cursor stands right behind the old text, so going back shown_ characters reaches its
    // start.
    std::string bytes = backspacesOver(std::string(shown_, ' ')) + text;
    // A shorter text would leave the old tail visible: after 30 characters, a text of 24 is
    // followed by 6 blanks and 6 backspaces, which puts the cursor right behind the new text
    // again.
    if (text.size() < shown_) {
        const std::string rest(shown_ - text.size(), ' ');
        bytes += rest + backspacesOver(rest);
    }
    shown_ = text.size();
    *console_.stream << platform::consoleText(bytes) << std::flush;
}

void ProgressDisplay::erase() {
    // With nothing shown there is nothing to remove, so repeated calls write nothing.
    if (!console_.terminal || shown_ == 0) {
        return;
    }
    // Back to the start, blanks over the text, then back again, so that the next output begins
    // where the text began.
    const std::string blank(shown_, ' ');
    *console_.stream << backspacesOver(blank) << blank << backspacesOver(blank) << std::flush;
    shown_ = 0;
}

}  // namespace tarvix
