// A stand-in for the hardware random-number instruction that plays a script: the generators and
// the stuck-instruction check take it in place of the processor's instruction.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace testsupport {

// One execution of a scripted instruction: the carry flag and, when it is set, the value. A failed
// execution leaves zero, as the processor does.
struct Execution {
    bool carry;
    std::uint64_t value;
};

inline constexpr Execution fails{false, 0};
constexpr Execution delivers(std::uint64_t value) {
    return {true, value};
}

inline std::vector<Execution> repeated(Execution execution, std::size_t count) {
    return std::vector<Execution>(count, execution);
}

inline std::vector<Execution> then(std::vector<Execution> first, Execution last) {
    first.push_back(last);
    return first;
}

// Plays the instruction from a script and records every execution and its destination width.
// An execution beyond the script fails the test.
struct ScriptedInstruction {
    static inline std::vector<Execution> script;
    static inline std::size_t executed = 0;
    static inline std::set<std::size_t> widths;

    static void play(std::vector<Execution> executions) {
        script = std::move(executions);
        executed = 0;
        widths.clear();
    }

    template <typename T>
    static bool execute(T& value) {
        widths.insert(sizeof(T));
        if (executed >= script.size()) {
            ADD_FAILURE() << "execution " << executed + 1 << " was not scripted";
            value = 0;
            return false;
        }
        const Execution execution = script[executed++];
        value = execution.carry ? static_cast<T>(execution.value) : T{0};
        return execution.carry;
    }
};

}  // namespace testsupport
