// A generator's fill of a buffer larger than the cache, which stores past it, delivers what single
// draws deliver; a buffer the cache holds keeps ordinary stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/vector_form.h"
#include "support/test_hooks.h"

namespace {

using generators::Stores;

TEST(StoresForAFill, BypassTheCacheOnlyForBuffersLargerThanIt) {
    EXPECT_EQ(generators::storesFor(0), Stores::cached);
    EXPECT_EQ(generators::storesFor(generators::cachedUpToBytes), Stores::cached);
    EXPECT_EQ(generators::storesFor(generators::cachedUpToBytes + 1), Stores::streaming);
}

template <typename G>
class LargeFill : public ::testing::Test {
  protected:
    testsupport::TestHooks hooks_;
};

using Streaming =
    ::testing::Types<generators::MultiplyWithCarry, generators::MultiplicativeCongruential<1>,
                     generators::MersenneTwister>;
TYPED_TEST_SUITE(LargeFill, Streaming);

TYPED_TEST(LargeFill, DeliversWhatSingleDrawsDeliver) {
    using T = typename TypeParam::ValueType;
    this->hooks_.fixSeeds({0x5EED1234});
    TypeParam filling;
    TypeParam drawing = filling;
    // Past the cache, starting one value off an alignment to a register.
    const std::int64_t count = (generators::cachedUpToBytes + 4096) / std::int64_t{sizeof(T)} + 3;
    std::vector<T> values(static_cast<std::size_t>(count) + 1);
    filling.fillValues(values.data() + 1, count);
    for (std::int64_t i = 0; i < count; ++i) {
        ASSERT_EQ(values[static_cast<std::size_t>(i) + 1], drawing.next()) << "value " << i;
    }
    EXPECT_EQ(filling.next(), drawing.next());
}

}  // namespace
