#pragma once

#include <cstdint>

namespace tarvix {

// Every run spins this long before its workers start.
inline constexpr std::uint64_t fullWarmUpIncrements = 1'700'000'000;

namespace test_hooks {
// The increments of every run's warm-up: the full count unless a test has shortened it. Read and
// written on the main thread only.
inline std::uint64_t& warmUpIncrements() {
    static std::uint64_t increments = fullWarmUpIncrements;
    return increments;
}
inline void setWarmUpIncrements(std::uint64_t increments) {
    warmUpIncrements() = increments;
}
}  // namespace test_hooks

// Spins a volatile counter through `increments` increments, each really performed.
void warmUp(std::uint64_t increments);

}  // namespace tarvix
