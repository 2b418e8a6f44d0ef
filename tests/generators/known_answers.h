// Helpers for the tables of known answers: the first values a generator delivers, and case
// names after the seeds ("Seed0", "Seed2567483615").
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "generators/abstract_random_number_generator.h"

// The next N values through the interface, as a worker's fill pass takes them.
template <std::size_t N, typename T>
std::array<T, N> firstValues(generators::AbstractRandomNumberGenerator<T>& generator) {
    std::array<T, N> values{};
    for (T& value : values) {
        generator.get(value);
    }
    return values;
}

template <typename KnownAnswer>
std::string bySeed(const ::testing::TestParamInfo<KnownAnswer>& info) {
    return "Seed" + std::to_string(info.param.seed);
}
