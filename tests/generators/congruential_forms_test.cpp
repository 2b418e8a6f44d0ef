// The scalar, SSE2 and AVX2 forms of the congruential generator's fill store the bytes of the
// serial recurrence and leave its state, from many states and for every length across the lanes'
// groups, through the cache and past it.
#include "generators/congruential_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "vector_forms.h"

namespace {

using generators::Stores;
using generators::VectorForm;

// The recurrence as the algorithm states it, one step per byte: the oracle for every form.
struct SerialCongruential {
    std::uint64_t state;

    std::uint8_t next() {
        state = (state * 16807u) % 2147483648u;
        return static_cast<std::uint8_t>((state >> 11) % 256);
    }
};

// Every state right after seeding, and later ones: with high bits set, the largest, and states
// from along the sequences.
std::vector<std::uint64_t> startingStates() {
    std::vector<std::uint64_t> states;
    for (std::uint64_t seed = 0; seed < 256; ++seed) {
        states.push_back(seed);
    }
    states.insert(states.end(), {0x7FFFFFFF, 0x40000000, 0x40000001, 0x12345678, 0x7FFFF800});
    SerialCongruential along{1};
    for (int i = 0; i < 20; ++i) {
        for (int step = 0; step < 9973; ++step) {
            along.next();
        }
        states.push_back(along.state);
    }
    return states;
}

class CongruentialForm : public testsupport::InOneForm<VectorForm> {
  protected:
    void SetUp() override { requireForm(GetParam()); }
};

INSTANTIATE_FORM_SUITE(CongruentialForm, testsupport::everyForm(), testsupport::formCaseName);

// The bytes and the states of the serial steps from `start`, `count` of each.
struct SerialSteps {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> statesAfter;

    SerialSteps(std::uint64_t start, std::int64_t count) {
        SerialCongruential serial{start};
        for (std::int64_t i = 0; i < count; ++i) {
            bytes.push_back(serial.next());
            statesAfter.push_back(serial.state);
        }
    }

    std::uint64_t stateAfter(std::int64_t count, std::uint64_t start) const {
        return count == 0 ? start : statesAfter[static_cast<std::size_t>(count - 1)];
    }
};

// A fill of `length` bytes from `start`, `offset` bytes into its buffer, stores the serial bytes,
// leaves the serial state and writes nothing outside its range.
void expectSerialFill(VectorForm form, Stores stores, std::uint64_t start, std::int64_t length,
                      std::int64_t offset, const SerialSteps& serial) {
    constexpr std::uint8_t untouched = 0xA5;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(offset + length) + 64, untouched);
    const std::uint64_t end =
        generators::congruential::fill(form, stores, start, bytes.data() + offset, length);
    const auto begin = bytes.begin() + offset;
    const auto filledEnd = begin + length;
    const auto unchanged = [](std::uint8_t b) { return b == untouched; };
    ASSERT_TRUE(std::equal(begin, filledEnd, serial.bytes.begin()))
        << "state " << start << ", length " << length << ", offset " << offset
        << ": first wrong byte "
        << std::mismatch(begin, filledEnd, serial.bytes.begin()).first - begin;
    ASSERT_TRUE(std::all_of(bytes.begin(), begin, unchanged))
        << "length " << length << ", offset " << offset << ": written before the range";
    ASSERT_TRUE(std::all_of(filledEnd, bytes.end(), unchanged))
        << "state " << start << ", length " << length << ": written beyond the range";
    ASSERT_EQ(end, serial.stateAfter(length, start)) << "state " << start << ", length " << length;
}

constexpr Stores bothStores[] = {Stores::cached, Stores::streaming};

// Lengths 0 to 200 take every remainder after zero to three groups of the widest form's 64 lanes.
TEST_P(CongruentialForm, StoresTheSerialBytesAndStateForEveryLengthFromManyStates) {
    constexpr std::int64_t longest = 200;
    for (const std::uint64_t start : startingStates()) {
        const SerialSteps serial(start, longest);
        for (const Stores stores : bothStores) {
            for (std::int64_t length = 0; length <= longest; ++length) {
                expectSerialFill(form(), stores, start, length, 0, serial);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Many groups: longer than the bytes' period of 65536, ending off a group's boundary.
TEST_P(CongruentialForm, StoresTheSerialBytesAndStateOverManyGroups) {
    constexpr std::int64_t length = 65536 + 4096 + 65;
    for (const std::uint64_t start :
         {std::uint64_t{1}, std::uint64_t{254}, std::uint64_t{0x7FFFFFFF}}) {
        const SerialSteps serial(start, length);
        for (const Stores stores : bothStores) {
            expectSerialFill(form(), stores, start, length, 0, serial);
        }
    }
}

// Streaming stores need an address aligned to a register: the bytes before it go one by one, from
// every offset to a 32-byte alignment, and lengths that end before the first aligned address.
TEST_P(CongruentialForm, StreamsTheSerialBytesFromEveryOffsetToAnAlignedAddress) {
    constexpr std::uint64_t start = 0x12345;
    const SerialSteps serial(start, 4161);
    for (std::int64_t offset = 0; offset < 32; ++offset) {
        for (const std::int64_t length : {0, 1, 15, 31, 32, 95, 96, 4161}) {
            expectSerialFill(form(), Stores::streaming, start, length, offset, serial);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

struct KnownBytes {
    std::uint8_t seed;
    std::array<std::uint8_t, 8> bytes;
};

// The published first bytes, here at the head of a fill long enough for every form's lanes.
TEST_P(CongruentialForm, DeliversTheKnownBytesThroughItsLanes) {
    for (const KnownBytes& known : {KnownBytes{1, {8, 199, 244, 194, 1, 16, 193, 238}},
                                    KnownBytes{2, {16, 142, 233, 133, 3, 32, 131, 220}},
                                    KnownBytes{255, {44, 150, 146, 25, 183, 105, 9, 73}},
                                    KnownBytes{0, {0, 0, 0, 0, 0, 0, 0, 0}}}) {
        std::array<std::uint8_t, 256> bytes{};
        generators::congruential::fill(form(), Stores::cached, known.seed, bytes.data(),
                                       bytes.size());
        EXPECT_TRUE(std::equal(known.bytes.begin(), known.bytes.end(), bytes.begin()))
            << "seed " << int{known.seed};
    }
}

}  // namespace
