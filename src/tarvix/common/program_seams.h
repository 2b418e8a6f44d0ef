// The program's test seams: the few places where a test puts answers of its own in place of what
// the program would measure or find itself (the system's answers are platform::SystemSeams).
// Every member's default is the program's own behaviour, so `programSeams() = {}` gives
// everything back.
//
// Set on the main thread before a run; the run and its workers only read them. The time sources
// are consulted by the stopwatch's reports (bench/stopwatch.h) after the real interval has ended,
// so a script changes what is reported, never what is run; they must be safe to call from
// several workers at once.
#pragma once

#include <cstdint>
#include <optional>

#include "generators/stuck_instruction.h"
#include "tarvix/common/interval.h"

namespace tarvix {

struct ProgramSeams {
    using PassTimeSource = Interval (*)(std::uint32_t threadIndex, std::int32_t pass);
    using WallTimeSource = Interval (*)();
    using StuckInstructionCheck = std::optional<generators::StuckInstruction> (*)();

    // The increments of every run's warm-up; none: the full count.
    std::optional<std::uint64_t> warmUpIncrements;
    // The pass time that a worker reports for its index and pass (0 for the first).
    PassTimeSource passTimes = nullptr;
    // The wall time that a run reports.
    WallTimeSource wallTime = nullptr;
    // What the stuck-instruction guard finds, in place of drawing through the instruction.
    StuckInstructionCheck stuckInstructionCheck = nullptr;
};

inline ProgramSeams& programSeams() {
    static ProgramSeams seams;
    return seams;
}

}  // namespace tarvix
