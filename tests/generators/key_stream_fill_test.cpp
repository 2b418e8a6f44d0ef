// The cipher generators fill a buffer with large library calls and draw single values from a
// reserve; both must be the one key stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "generators/aes128_ctr.h"
#include "generators/chacha20.h"
#include "support/test_hooks.h"

namespace {

const std::vector<std::uint32_t> seedValues{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210,
                                            0x0F1E2D3C, 0x4B5A6978, 0x8796A5B4, 0xC3D2E1F0,
                                            0x11111111, 0x22222222, 0x33333333};

// A step is a fill of that many values when positive, that many single draws when negative.
// The sizes cross the reserve and the library calls (16384 values, 64 KiB, each) and blocks.
const std::vector<std::vector<int>> patterns{
    {40000},
    {-1, 39999},
    {-300, 17, -5, 16385, 0, 3, -1000},
    {16384, -16384, 16383, -16385, 4, 1, -3},
    {-20000, 33000, -17, 5},
};

template <typename G>
std::vector<std::uint32_t> singleDraws(std::size_t count) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds(seedValues);
    G generator;
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t& value : values) {
        value = generator.next();
    }
    return values;
}

template <typename G>
class KeyStreamFill : public ::testing::Test {};
using CipherGenerators = ::testing::Types<generators::ChaCha20, generators::Aes128Ctr>;
TYPED_TEST_SUITE(KeyStreamFill, CipherGenerators);

TYPED_TEST(KeyStreamFill, FillsAndSingleDrawsDeliverTheSameStream) {
    for (const std::vector<int>& steps : patterns) {
        std::vector<std::uint32_t> delivered;
        {
            testsupport::TestHooks hooks;
            hooks.fixSeeds(seedValues);
            TypeParam generator;
            for (const int step : steps) {
                if (step >= 0) {
                    std::vector<std::uint32_t> filled(static_cast<std::size_t>(step));
                    generator.fillValues(filled.data(), step);
                    delivered.insert(delivered.end(), filled.begin(), filled.end());
                } else {
                    for (int i = 0; i < -step; ++i) {
                        delivered.push_back(generator());
                    }
                }
            }
        }
        EXPECT_EQ(delivered, singleDraws<TypeParam>(delivered.size()))
            << "pattern of " << steps.size() << " steps, first " << steps.front();
    }
}

TYPED_TEST(KeyStreamFill, DifferentSeedsGiveDifferentStreams) {
    std::vector<std::uint32_t> first(64);
    std::vector<std::uint32_t> second(64);
    {
        testsupport::TestHooks hooks;
        hooks.fixSeeds({1});
        TypeParam generator;
        generator.fillValues(first.data(), 64);
    }
    {
        testsupport::TestHooks hooks;
        hooks.fixSeeds({1, 1, 1, 1, 1, 1, 1, 2});
        TypeParam generator;
        generator.fillValues(second.data(), 64);
    }
    EXPECT_NE(first, second);
}

}  // namespace
