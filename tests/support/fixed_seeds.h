// Makes the seed source deliver given values on any machine, so that tests know the seed of
// every generator they construct.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/processor.h"
#include "platform/system_info.h"

namespace testsupport {

// While an object lives, the seed source sees a processor without the hardware instruction and
// a system version that selects rand_s, and rand_s delivers `values` (at least one) in order,
// starting over after the last. Safe for workers that construct their generators at the same
// time. One object at a time; the destructor gives the system its own answers back.
class FixedSeeds {
  public:
    explicit FixedSeeds(std::vector<std::uint32_t> values) {
        values_() = std::move(values);
        next_() = 0;
        platform::testing::overrideCpuid(&noHardwareInstruction);
        platform::testing::overrideReportedVersion(&versionWithRandS);
        platform::testing::overrideRandS(&nextValue);
    }

    ~FixedSeeds() {
        platform::testing::overrideRandS(nullptr);
        platform::testing::overrideReportedVersion(nullptr);
        platform::testing::overrideCpuid(nullptr);
    }

    FixedSeeds(const FixedSeeds&) = delete;
    FixedSeeds& operator=(const FixedSeeds&) = delete;

    // How many values the seed source has taken so far.
    static std::size_t drawn() { return next_().load(); }

  private:
    // Zero in every register: no vendor is Intel, so the instruction is never used.
    static platform::CpuidRegisters noHardwareInstruction(std::uint32_t, std::uint32_t) {
        return {};
    }

    static void versionWithRandS(DWORD* major, DWORD* minor) {
        *major = 6;
        *minor = 1;
    }

    static int nextValue(unsigned int* value) {
        const std::vector<std::uint32_t>& values = values_();
        *value = values[next_().fetch_add(1) % values.size()];
        return 0;
    }

    static std::vector<std::uint32_t>& values_() {
        static std::vector<std::uint32_t> values;
        return values;
    }

    static std::atomic<std::size_t>& next_() {
        static std::atomic<std::size_t> next{0};
        return next;
    }
};

}  // namespace testsupport
