/*
 * Predicts how many seconds a call's runs still need, from a flat list of generator and thread
 * count pairs. Measurements enter through runFinished, earlier samples through takeSample and
 * takePreparationSample; whole adds up preparation, passes and writing, and after sums whole over
 * the later runs. Pass times are stored per generator for one worker without sharing, so load
 * divides a measurement on its way in and multiplies it on its way out. A part that is not known
 * yet adds 0 seconds and marks the sum as incomplete.
 */
#include "tarvix/driver/time_estimate.h"

#include <algorithm>

namespace tarvix {

CallTimeEstimate::CallTimeEstimate(const CallPlan& plan, std::uint32_t allowedProcessors)
    : iterations_(plan.run.iterations),
      bufferBytes_(plan.run.bufferSize),
      writeToFile_(plan.run.writeToFile),
      allowedProcessors_(std::max<std::uint32_t>(allowedProcessors, 1)) {
    // Thread counts form the outer loop: with 2 counts and 3 generators, indexes 0 to 2 belong to
    // the first count and 3 to 5 to the second.
    for (const std::int32_t threadCount : plan.threadCounts) {
        for (const RunRow* row : plan.runs) {
            runs_.push_back({row, threadCount});
        }
    }
}

double CallTimeEstimate::load(std::size_t index) const {
    return std::max(1.0, static_cast<double>(runs_[index].threadCount) / allowedProcessors_);
}

std::int64_t CallTimeEstimate::bytesToWrite(std::size_t index) const {
    const PlannedRun& run = runs_[index];
    if (!writeToFile_ || run.row->fileName.empty()) {
        return 0;
    }
    return bufferBytes_ * run.threadCount;
}

std::optional<double> CallTimeEstimate::writeRate() const {
    if (writtenBytes_ == 0 || writtenSeconds_ <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(writtenBytes_) / writtenSeconds_;
}

void CallTimeEstimate::takeSample(const RunRow* row, double secondsPerByte) {
    // try_emplace keeps an entry that exists, so a late sample cannot replace a measured time.
    passSeconds_.try_emplace(row, secondsPerByte * static_cast<double>(bufferBytes_));
}

void CallTimeEstimate::takePreparationSample(double seconds) {
    if (!preparingSeconds_) {
        preparingSeconds_ = seconds;
    }
}

void CallTimeEstimate::runFinished(std::size_t index, const RunTimes& times) {
    // The reverse of passes(): 12 passes in 36 s at load 1.5 are stored as 36 / 12 / 1.5 = 2 s.
    passSeconds_[runs_[index].row] = times.passesSeconds / iterations_ / load(index);
    preparingSeconds_ = times.preparingSeconds;
    if (times.bytesWritten > 0) {
        writtenBytes_ += times.bytesWritten;
        writtenSeconds_ += times.writingSeconds;
    }
}

Estimate CallTimeEstimate::passes(std::size_t index) const {
    const auto known = passSeconds_.find(runs_[index].row);
    if (known == passSeconds_.end()) {
        return {0, false};
    }
    return {known->second * iterations_ * load(index), true};
}

Estimate CallTimeEstimate::writing(std::size_t index) const {
    const std::int64_t bytes = bytesToWrite(index);
    if (bytes == 0) {
        // Nothing to write is a complete estimate of 0 s, unlike the unknown rate below.
        return {};
    }
    const auto rate = writeRate();
    if (!rate) {
        return {0, false};
    }
    return {static_cast<double>(bytes) / *rate, true};
}

Estimate CallTimeEstimate::preparation() const {
    return preparingSeconds_ ? Estimate{*preparingSeconds_, true} : Estimate{0, false};
}

Estimate CallTimeEstimate::whole(std::size_t index) const {
    Estimate run = preparation();
    run += passes(index);
    run += writing(index);
    return run;
}

Estimate CallTimeEstimate::after(std::size_t index) const {
    Estimate left;
    for (std::size_t later = index + 1; later < runs_.size(); ++later) {
        left += whole(later);
    }
    return left;
}

}  // namespace tarvix
