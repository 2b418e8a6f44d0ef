#pragma once

#include <concepts>
#include <cstdint>

namespace generators {

// One 32-bit value from the best source this machine offers: the hardware random-number
// instruction where it is supported, else the system's random source where the reported system
// version allows it, else the millisecond tick count. Throws GeneratorSourceFailure
// (generator_failure.h) when the system's random source delivers nothing.
std::uint32_t seedSourceValue();

// The value types that generators produce.
template <typename T>
concept GeneratorValue = std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t> ||
    std::same_as<T, std::uint32_t> || std::same_as<T, std::uint64_t>;

// One seed of type T per call: the low bits of one source value for the narrow types, the value
// zero-extended for 64 bits (a 64-bit seed is thus never above 4294967295).
template <GeneratorValue T>
T getSeed() {
    return static_cast<T>(seedSourceValue());
}

// A seed of all 64 bits, which one value of the seed source does not fill: two values, the first
// the high half.
inline std::uint64_t getWideSeed() {
    const std::uint64_t high = getSeed<std::uint32_t>();
    return high << 32 | getSeed<std::uint32_t>();
}

}  // namespace generators
