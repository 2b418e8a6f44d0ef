// The numbers of option arguments. strtol reads into a long, which is 64 bits wide on Linux and
// 32 bits on Windows; this program runs on both, so every value must come out alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "support/case_names.h"
#include "tarvix/command_line/option_loop.h"

namespace {

using testsupport::PrintTo;

struct NumberCase {
    const char* name;
    const char* text;
    std::int32_t number;
};
class OptionNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(OptionNumber, IsTheTextsNumberWithinTheSigned32BitRange) {
    EXPECT_EQ(tarvix::optionNumber(GetParam().text), GetParam().number);
}

constexpr std::int32_t int32Max = 2'147'483'647;
constexpr std::int32_t int32Min = -int32Max - 1;

INSTANTIATE_TEST_SUITE_P(
    Texts, OptionNumber,
    ::testing::Values(NumberCase{"Plain", "64", 64}, NumberCase{"Negative", "-5", -5},
                      NumberCase{"DigitsThenText", "12abc", 12}, NumberCase{"NoDigits", "abc", 0},
                      NumberCase{"Empty", "", 0}, NumberCase{"Null", nullptr, 0},
                      NumberCase{"Int32Max", "2147483647", int32Max},
                      NumberCase{"JustAboveInt32", "2147483648", int32Max},
                      // 2^32 + 1 would become 1 if a 64-bit long were cut to 32 bits.
                      NumberCase{"WouldWrapToOne", "4294967297", int32Max},
                      NumberCase{"BeyondInt64", "99999999999999999999", int32Max},
                      NumberCase{"Int32Min", "-2147483648", int32Min},
                      NumberCase{"BelowInt32", "-3000000000", int32Min}),
    testsupport::caseName);

}  // namespace
