// What a run tells about its progress while it works, for a display beside its console text.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvix {

// The run calls these on the main thread, in this order: runStarting; passesStarting right
// before it resumes the workers; passesRunning whenever its wait for them wakes; passesEnded once
// all have ended; then, while it writes each worker's buffer, bytesWritten after every piece and
// writingPaused before it clears its "Schreiben ..."; runEnded before the result line. Between a
// call and the next one the run writes its own console text, so whatever a call shows on a
// console shared with it must be gone again by the end of passesEnded and writingPaused.
class RunObserver {
  public:
    virtual ~RunObserver() = default;

    virtual void runStarting(std::string_view label, std::int32_t threadCount) = 0;
    virtual void passesStarting() = 0;
    // The passes that every worker has finished: the slowest worker's count.
    virtual void passesRunning(std::int32_t passesDone) = 0;
    virtual void passesEnded() = 0;
    // Bytes of the run's file written so far, of `total`.
    virtual void bytesWritten(std::int64_t written, std::int64_t total) = 0;
    virtual void writingPaused() = 0;
    virtual void runEnded() = 0;
};

}  // namespace tarvix
