// The generators whose values come from the processor's hardware random-number instruction.
#pragma once

#include <cstdint>

#include "generators/abstract_random_number_generator.h"
#include "platform/processor.h"

namespace generators {

// One generator per destination width: every value is exactly one execution of the instruction
// with a destination of T's width, never cut from a wider value or joined from narrower ones.
//
// `Instruction::execute(T&)` performs that execution, writes its destination into the argument
// and returns the carry flag. The programs use the processor's instruction; tests substitute a
// scripted one. Being a template parameter rather than a run-time hook, it leaves nothing in the
// product's loops but the instruction itself.
//
// The class has no state of its own: the two counters of the base are all that ever changes.
// Only a processor whose CPUID leaf 1 reports the instruction may call next, get or operator():
// one that passes hardwareRngSupported, or any such processor with the vendor check skipped.
// An instruction whose failures last a while, so that the next attempt should wait: it offers
// `waitBeforeRetry(failedAttempts)`, called after each failed attempt that another one follows.
template <typename Instruction>
concept WaitsBeforeRetry = requires(int failedAttempts) {
    Instruction::waitBeforeRetry(failedAttempts);
};

template <GeneratorValue T, typename Instruction>
class BasicTarvix final : public AbstractRandomNumberGenerator<T> {
  public:
    // The seed is drawn and dropped (setSeed ignores it): no value depends on it.
    BasicTarvix() { this->seed(); }

    // One unchecked execution. A failed one leaves zero in the destination, which is returned
    // like any other value and counted nowhere.
    TARVIX_HARDWARE_RANDOM_TARGET T next() override {
        T value;
        Instruction::execute(value);
        return value;
    }

    // The first attempt and up to `maxRetries` more. For the random-number instruction they
    // follow one straight after the other: a clear carry flag means the processor had no value
    // ready this instant, and waiting would only slow the measured loop. An instruction that
    // needs time to recover from a failure says how long to wait (WaitsBeforeRetry). Every
    // attempt writes `value`, so after an exhausted call it holds the last failed output, which
    // the processor defines as zero.
    TARVIX_HARDWARE_RANDOM_TARGET void get(T& value) override {
        for (int failedAttempts = 0;;) {
            if (Instruction::execute(value)) {
                return;
            }
            ++this->invalidCount;
            if (++failedAttempts > maxRetries) {
                ++this->exceededCount;
                return;
            }
            if constexpr (WaitsBeforeRetry<Instruction>) {
                Instruction::waitBeforeRetry(failedAttempts);
            }
        }
    }

    static constexpr int maxRetries = 10;
};

using Tarvix16 = BasicTarvix<std::uint16_t, platform::HardwareRandomInstruction>;
using Tarvix32 = BasicTarvix<std::uint32_t, platform::HardwareRandomInstruction>;
using Tarvix64 = BasicTarvix<std::uint64_t, platform::HardwareRandomInstruction>;

// True for the generators that execute the processor's instruction itself, whose callers must be
// compiled for it (TARVIX_HARDWARE_RANDOM_TARGET) to have get and next inlined.
template <typename G>
inline constexpr bool executesHardwareInstruction = false;
template <GeneratorValue T>
inline constexpr bool
    executesHardwareInstruction<BasicTarvix<T, platform::HardwareRandomInstruction>> = true;

}  // namespace generators
