// The scalar, SSE2 and AVX2 forms of Marsaglia's fill store the values of the serial recurrence
// and leave its state: from many states, for lengths on both sides of where the lanes begin and
// of every remainder after them, through the cache and past it, and across fills that continue
// each other.
#include "generators/multiply_with_carry_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "serial_multiply_with_carry.h"
#include "vector_forms.h"

namespace {

using generators::Stores;
using generators::VectorForm;
using testsupport::MwcWords;
using testsupport::SerialMultiplyWithCarry;

class MultiplyWithCarryForm : public testsupport::InOneForm<VectorForm> {
  protected:
    void SetUp() override { requireForm(GetParam()); }
};

INSTANTIATE_FORM_SUITE(MultiplyWithCarryForm, testsupport::everyForm(), testsupport::formCaseName);

struct SerialValues {
    std::vector<std::uint32_t> values;
    std::vector<MwcWords> statesAfter;

    SerialValues(const MwcWords& start, std::int64_t count) {
        SerialMultiplyWithCarry serial{start};
        for (std::int64_t i = 0; i < count; ++i) {
            values.push_back(serial.next());
            statesAfter.push_back(serial.x);
        }
    }
};

// A fill of `length` values from `start`, `offset` values into its buffer, stores the serial
// values, leaves the serial state and writes nothing outside its range.
void expectSerialFill(VectorForm form, Stores stores, const MwcWords& start, std::int64_t length,
                      std::int64_t offset, const SerialValues& serial) {
    constexpr std::uint32_t untouched = 0xA5A5A5A5;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(offset + length + 8), untouched);
    MwcWords state = start;
    generators::mwc::fill(form, stores, state, buffer.data() + offset, length);
    const auto begin = buffer.begin() + offset;
    const auto end = begin + length;
    ASSERT_TRUE(std::equal(begin, end, serial.values.begin()))
        << "length " << length << ": first wrong value "
        << std::mismatch(begin, end, serial.values.begin()).first - begin;
    ASSERT_TRUE(std::all_of(buffer.begin(), begin, [](std::uint32_t v) { return v == untouched; }))
        << "length " << length << ": written before the range";
    ASSERT_TRUE(std::all_of(end, buffer.end(), [](std::uint32_t v) { return v == untouched; }))
        << "length " << length << ": written beyond the range";
    ASSERT_EQ(state, length == 0 ? start : serial.statesAfter[static_cast<std::size_t>(length - 1)])
        << "length " << length;
}

// Short lengths one by one; around where each form's lanes begin (256 steps per lane, 3, 6 or 8
// lanes) every remainder after the lanes' groups of four steps; and some longer ones.
std::vector<std::int64_t> lengths() {
    std::vector<std::int64_t> all;
    for (std::int64_t length = 0; length <= 24; ++length) {
        all.push_back(length);
    }
    for (const std::int64_t lanesBegin : {768, 1536, 2048}) {
        for (std::int64_t length = lanesBegin - 3; length <= lanesBegin + 40; ++length) {
            all.push_back(length);
        }
    }
    all.insert(all.end(), {4099, 65537, 100003});
    return all;
}

TEST_P(MultiplyWithCarryForm, StoresTheSerialValuesAndStateFromManyStatesForManyLengths) {
    const std::vector<std::int64_t> tested = lengths();
    const std::int64_t longest = *std::max_element(tested.begin(), tested.end());
    for (const MwcWords& start : testsupport::multiplyWithCarryStates()) {
        const SerialValues serial(start, longest);
        for (const Stores stores : {Stores::cached, Stores::streaming}) {
            for (const std::int64_t length : tested) {
                expectSerialFill(form(), stores, start, length, 0, serial);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Streaming stores need an address aligned to 16 bytes: the values before it go one by one, from
// every offset to it, on both sides of where the lanes begin.
TEST_P(MultiplyWithCarryForm, StreamsTheSerialValuesFromEveryOffsetToAnAlignedAddress) {
    const MwcWords start = generators::MultiplyWithCarry::stateFromSeed(0x0BADF00D);
    const SerialValues serial(start, 8300);
    for (std::int64_t offset = 0; offset < 4; ++offset) {
        for (const std::int64_t length : {0, 2, 1536, 2048, 2051, 8300}) {
            expectSerialFill(form(), Stores::streaming, start, length, offset, serial);
        }
    }
}

// Fills of ever other lengths, one after the other and with either stores, give one sequence.
TEST_P(MultiplyWithCarryForm, FillsThatContinueEachOtherGiveOneSequence) {
    MwcWords state = generators::MultiplyWithCarry::stateFromSeed(7);
    SerialMultiplyWithCarry serial{state};
    std::vector<std::uint32_t> values;
    bool streaming = false;
    for (const std::int64_t length : {3, 2050, 1, 8191, 0, 40000, 517}) {
        values.resize(static_cast<std::size_t>(length));
        streaming = !streaming;
        generators::mwc::fill(form(), streaming ? Stores::streaming : Stores::cached, state,
                              values.data(), length);
        for (std::int64_t i = 0; i < length; ++i) {
            ASSERT_EQ(values[static_cast<std::size_t>(i)], serial.next())
                << "fill of " << length << ", value " << i;
        }
        ASSERT_EQ(state, serial.x) << "after the fill of " << length;
    }
}

}  // namespace
