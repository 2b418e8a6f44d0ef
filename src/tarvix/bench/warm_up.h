#pragma once

#include <cstdint>

namespace tarvix {

// Every run spins this long before its workers start.
inline constexpr std::uint64_t fullWarmUpIncrements = 1'700'000'000;

// The increments of every run's warm-up: the full count, or a test's.
std::uint64_t warmUpIncrementsOfARun();

// Spins a volatile counter through `increments` increments, each really performed.
void warmUp(std::uint64_t increments);

}  // namespace tarvix
