/*
 * Tests a generator that delivers nothing but zeros, through single draws, the base class and the
 * bulk fill, and counts the seeds its construction draws. The fixture turns on seed counting
 * before each test body, as the expected counts include the first generator made there. A small
 * counting generator then stands in for the zeros, which could not show whether the base class
 * alters or skips values.
 */
#include "generators/dummy_byte_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "generators/bulk_fill.h"

#include "support/test_hooks.h"

namespace {

using testsupport::TestHooks;

class DummyByteGeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override { hooks_.countSeedsDrawnFromRandS(); }

    TestHooks hooks_;
};

TEST_F(DummyByteGeneratorTest, EveryWayOfDrawingYieldsZero) {
    generators::DummyByteGenerator generator;
    generators::AbstractRandomNumberGenerator<std::uint8_t>& base = generator;
    std::array<std::uint8_t, 4096> buffer;
    // A nonzero pattern, so that an element get() fails to write does not pass as a zero.
    buffer.fill(0x5A);
    for (auto& element : buffer) {
        base.get(element);
    }
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto byte) { return byte == 0; }));
    EXPECT_EQ(base.next(), 0);
    EXPECT_EQ(base(), 0);
    EXPECT_EQ(generator.invalidCount, 0);
    EXPECT_EQ(generator.exceededCount, 0);
}

// The fill stores its zeros with the processor's string store: every byte of the range, whatever
// its length and alignment, and not one byte beyond it.
TEST_F(DummyByteGeneratorTest, FillStoresZerosInExactlyItsRange) {
    // Stops the build if the generator no longer offers the bulk interface that this test is
    // about.
    static_assert(generators::FillsInBulk<generators::DummyByteGenerator>);
    generators::DummyByteGenerator generator;
    constexpr std::uint8_t untouched = 0x5A;
    for (const std::size_t offset : {0, 1, 31}) {
        for (const std::int64_t count : {0, 1, 63, 4096 + 17}) {
            // The 64 extra bytes expose an overrun. With offset 31 and count 4113 the buffer has
            // 4208 bytes, of which 31 to 4143 must become zero.
            std::vector<std::uint8_t> buffer(offset + static_cast<std::size_t>(count) + 64,
                                             untouched);
            generator.fillValues(buffer.data() + offset, count);
            const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(offset);
            const auto end = begin + count;
            // With count 0 the middle range is empty and passes trivially; the bytes around it
            // then carry the test.
            EXPECT_TRUE(std::all_of(buffer.begin(), begin, [](auto b) { return b == untouched; }));
            EXPECT_TRUE(std::all_of(begin, end, [](auto b) { return b == 0; }))
                << "offset " << offset << ", count " << count;
            EXPECT_TRUE(std::all_of(end, buffer.end(), [](auto b) { return b == untouched; }))
                << "offset " << offset << ", count " << count;
        }
    }
}

TEST_F(DummyByteGeneratorTest, DrawsExactlyOneSeedPerConstruction) {
    generators::DummyByteGenerator first;
    EXPECT_EQ(TestHooks::seedsDrawn(), 1);
    generators::DummyByteGenerator second;
    EXPECT_EQ(TestHooks::seedsDrawn(), 2);
    // Setting a seed explicitly must neither draw another one, so the count stays at 2, nor change
    // the zeros.
    second.setSeed(0xFF);
    EXPECT_EQ(second.next(), 0);
    EXPECT_EQ(TestHooks::seedsDrawn(), 2);
}

// A generator whose next counts upwards shows that the defaults pass values on unchanged.
class CountingGenerator final : public generators::AbstractRandomNumberGenerator<std::uint16_t> {
  public:
    // Accounts for the single seed expected below. The seed leaves value_ alone, so the sequence
    // is the same in each run.
    CountingGenerator() { seed(); }
    std::uint16_t next() override { return ++value_; }

  private:
    std::uint16_t value_ = 0xFFF0;
};

TEST_F(DummyByteGeneratorTest, DefaultsPassTheValuesOfNextThrough) {
    CountingGenerator generator;
    generators::AbstractRandomNumberGenerator<std::uint16_t>& base = generator;
    std::uint16_t value = 0;
    // Each way of drawing must advance the counter exactly once: the first value is 0xFFF0 + 1,
    // and a call to next too many would shift all that follow.
    base.get(value);
    EXPECT_EQ(value, 0xFFF1);
    EXPECT_EQ(base(), 0xFFF2);
    EXPECT_EQ(base.next(), 0xFFF3);
    EXPECT_EQ(TestHooks::seedsDrawn(), 1);
}

}  // namespace
