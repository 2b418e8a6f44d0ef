#include "generators/bulk_reserve.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using testsupport::PrintTo;

// A source whose byte number i is a function of i with no short period, so that a byte taken
// twice, skipped or taken out of order shows. Records every request's size.
struct CountingSource {
    std::uint64_t position = 0;
    std::vector<std::size_t> requests;

    static unsigned char byteAt(std::uint64_t i) {
        return static_cast<unsigned char>(i ^ (i >> 8) ^ (i >> 16));
    }

    void operator()(unsigned char* bytes, std::size_t size) {
        requests.push_back(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = byteAt(position++);
        }
    }
};

constexpr std::size_t reserveBytes = 64;
constexpr std::size_t unitBytes = 16;
using Reserve = generators::BulkReserve<reserveBytes, unitBytes>;

// The 32-bit values that single draws from the source's bytes make, in order.
std::vector<std::uint32_t> valuesOfTheSource(std::size_t count) {
    std::vector<std::uint32_t> values(count);
    CountingSource source;
    std::vector<unsigned char> bytes(count * 4);
    source(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<std::uint32_t>(bytes[4 * i]) |
                    static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                    static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                    static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return values;
}

// A sequence of steps: a positive number is a fill of that many values, a negative one that many
// single draws.
struct Pattern {
    const char* name;
    std::vector<int> steps;
};
class Mixed : public ::testing::TestWithParam<Pattern> {};

TEST_P(Mixed, DrawsAndFillsDeliverTheSourcesValuesInOrder) {
    Reserve reserve;
    CountingSource source;
    std::vector<std::uint32_t> delivered;
    for (const int step : GetParam().steps) {
        if (step > 0) {
            std::vector<std::uint32_t> filled(static_cast<std::size_t>(step), 0xDEADBEEF);
            reserve.fill(filled.data(), step, source);
            delivered.insert(delivered.end(), filled.begin(), filled.end());
        } else {
            for (int i = 0; i < -step; ++i) {
                delivered.push_back(reserve.next<std::uint32_t>(source));
            }
        }
    }
    EXPECT_EQ(delivered, valuesOfTheSource(delivered.size()));
    for (const std::size_t request : source.requests) {
        EXPECT_EQ(request % unitBytes, 0u) << "a request of " << request << " bytes";
    }
}

// The reserve holds 16 values and a unit is 4 values.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Mixed,
    ::testing::Values(Pattern{"SingleDrawsAcrossRefills", {-40}}, Pattern{"OneLargeFill", {1000}},
                      Pattern{"FillOfLessThanAUnit", {3, 3, 3}},
                      Pattern{"FillOfNothing", {0, -1, 0, 5}},
                      Pattern{"DrawsThenFillFromTheMiddleOfTheReserve", {-5, 37, -2}},
                      Pattern{"FillWithATailThenDraws", {37, -30}},
                      Pattern{"FillThatTheReserveHoldsExactly", {-4, 12, -1}},
                      Pattern{"AlternatingOddSizes", {7, -3, 9, -1, 15, -17, 1, 33}}),
    testsupport::caseName);

TEST(BulkReserve, LargeFillsGoStraightIntoTheBufferInOneRequest) {
    Reserve reserve;
    CountingSource source;
    std::vector<std::uint32_t> values(1000);
    reserve.fill(values.data(), 1000, source);
    // 4000 bytes: 4000 whole units straight into the buffer, nothing through the reserve.
    EXPECT_EQ(source.requests, std::vector<std::size_t>{4000});

    // After a draw the reserve holds 15 values. A fill of 1000 takes them, has 984 (246 whole
    // units) written straight into the buffer, and takes the last from a refilled reserve.
    reserve.next<std::uint32_t>(source);
    reserve.fill(values.data(), 1000, source);
    EXPECT_EQ(source.requests,
              (std::vector<std::size_t>{4000, reserveBytes, 984 * 4, reserveBytes}));
}

}  // namespace
