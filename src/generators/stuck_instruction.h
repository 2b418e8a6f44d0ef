// A look at the hardware random-number instruction before it is measured on a processor that the
// vendor rule would pass over: some processors report success on every execution and yet deliver
// one value, all ones, every time. Such an instruction would fill the files with that value and
// the result lines with figures of no worth.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/processor.h"

namespace generators {

// Executions per destination width. 32 successful executions of a working instruction deliver
// the same value only with a chance of 2^-(31 x 16) even at 16 bits.
inline constexpr int stuckCheckExecutions = 32;

struct StuckInstruction {
    int bits;             // the destination width at which every execution delivered `value`
    std::uint64_t value;  // zero-extended
};

// The value that `stuckCheckExecutions` executions at T's width all delivered, each reporting
// success; none when any failed or any two values differ. A failed execution is no sign of a
// stuck instruction: the processor merely had no value ready.
template <typename T, typename Instruction>
TARVIX_HARDWARE_RANDOM_TARGET std::optional<std::uint64_t> stuckValueAt() {
    T first{};
    bool allSucceeded = Instruction::execute(first);
    bool allEqual = true;
    for (int i = 1; i < stuckCheckExecutions; ++i) {
        T value{};
        allSucceeded = Instruction::execute(value) && allSucceeded;
        allEqual = allEqual && value == first;
    }
    if (allSucceeded && allEqual) {
        return first;
    }
    return std::nullopt;
}

// Executes the instruction `stuckCheckExecutions` times at each width, 16, 32 and 64 bits, and
// returns the first width at which it is stuck, or none. Only a processor whose CPUID leaf 1
// reports the instruction may call it.
template <typename Instruction>
TARVIX_HARDWARE_RANDOM_TARGET std::optional<StuckInstruction> findStuckInstruction() {
    if (const auto value = stuckValueAt<std::uint16_t, Instruction>()) {
        return StuckInstruction{16, *value};
    }
    if (const auto value = stuckValueAt<std::uint32_t, Instruction>()) {
        return StuckInstruction{32, *value};
    }
    if (const auto value = stuckValueAt<std::uint64_t, Instruction>()) {
        return StuckInstruction{64, *value};
    }
    return std::nullopt;
}

}  // namespace generators
