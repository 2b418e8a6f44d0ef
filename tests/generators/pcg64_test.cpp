#include "generators/pcg64.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "generators/bulk_fill.h"
#include "known_answers.h"
#include "support/test_hooks.h"

namespace {

// pcg64 with the initial state 42 and the stream 54 delivers the first values of the PCG
// project's check program for pcg64 (check-pcg64.out). The seed values make those two numbers,
// most significant value first, so the test covers the seeding and the library together.
// The fill's lanes deliver them too.
TEST(Pcg64, SeededWithState42AndStream54ItDeliversThePublishedFirstValues) {
    const std::array<std::uint64_t, 6> published{0x86B1DA1D72062B68, 0x1304AA46C9853D39,
                                                 0xA3670E9E0DD50358, 0xF9090E529A7DAE00,
                                                 0xC85B9FD837996F2C, 0x606121F8E3919196};
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0, 0, 0, 42, 0, 0, 0, 54});
    generators::Pcg64 generator;
    generators::Pcg64 filling = generator;
    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 8u);
    EXPECT_EQ(firstValues<6>(generator), published);

    std::array<std::uint64_t, 6> filled{};
    filling.fillValues(filled.data(), 6);
    EXPECT_EQ(filled, published);
}

// Fills of every length across the lanes' groups, mixed with single draws, give the sequence of
// single draws alone, and leave the engine where the single draws do.
TEST(Pcg64, FillsAndSingleDrawsContinueOneSequence) {
    static_assert(generators::FillsInBulk<generators::Pcg64>);
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, 0x0F1E2D3C, 0x4B5A6978,
                    0x8796A5B4, 0xC3D2E1F0});
    generators::Pcg64 mixed;
    generators::Pcg64 single = mixed;

    std::vector<std::uint64_t> delivered;
    for (int length = 0; length <= 13; ++length) {
        std::vector<std::uint64_t> filled(static_cast<std::size_t>(length));
        mixed.fillValues(filled.data(), length);
        delivered.insert(delivered.end(), filled.begin(), filled.end());
        delivered.push_back(mixed.next());
    }
    std::vector<std::uint64_t> many(100003);
    mixed.fillValues(many.data(), static_cast<std::int64_t>(many.size()));
    delivered.insert(delivered.end(), many.begin(), many.end());

    for (std::size_t i = 0; i < delivered.size(); ++i) {
        ASSERT_EQ(delivered[i], single.next()) << "value " << i;
    }
    EXPECT_TRUE(mixed.engine == single.engine);
    EXPECT_EQ(mixed.next(), single.next());
}

// Every seed value counts, at its place: each of the eight changes the sequence. (The stream's
// top bit would not: pcg64 has 2^127 streams, so the lowest bit of each value is flipped.)
TEST(Pcg64, EachOfTheEightSeedValuesChangesTheSequence) {
    const auto firstAfter = [](std::vector<std::uint32_t> values) {
        testsupport::TestHooks hooks;
        hooks.fixSeeds(std::move(values));
        generators::Pcg64 generator;
        return firstValues<2>(generator);
    };
    const auto base = firstAfter({1, 2, 3, 4, 5, 6, 7, 8});
    for (std::size_t i = 0; i < 8; ++i) {
        std::vector<std::uint32_t> values{1, 2, 3, 4, 5, 6, 7, 8};
        values[i] ^= 1;
        EXPECT_NE(firstAfter(values), base) << "seed value " << i;
    }
}

}  // namespace
