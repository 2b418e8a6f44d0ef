// The read loop of the system's random source: requests up to 64 KiB, which getrandom may answer
// short when a signal comes in, or not at all (EINTR), are asked again until every byte is there.
#include "platform/random_source.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using testsupport::PrintTo;

// How the played source answers a call: at most `most` bytes, after `interruptions` calls that
// fail with EINTR; a failure with EIO once `failAfter` bytes are out.
struct Delivery {
    const char* name;
    std::size_t most;
    int interruptions;
    std::size_t failAfter;
};
// Byte i of everything the source delivers is a function of i without a short period.
struct PlayedRequests {
    static inline Delivery delivery{};
    static inline std::size_t delivered = 0;
    static inline int interruptionsLeft = 0;
    // Per call: the bytes asked for, and those delivered before the call.
    static inline std::vector<std::pair<std::size_t, std::size_t>> calls;

    static std::uint8_t byteAt(std::size_t i) {
        return static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 16));
    }

    static std::ptrdiff_t request(void* buffer, std::size_t size) {
        calls.emplace_back(size, delivered);
        if (interruptionsLeft > 0) {
            --interruptionsLeft;
            errno = EINTR;
            return -1;
        }
        interruptionsLeft = delivery.interruptions;
        if (delivered >= delivery.failAfter) {
            errno = EIO;
            return -1;
        }
        const std::size_t count = std::min(size, delivery.most);
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = byteAt(delivered++);
        }
        return static_cast<std::ptrdiff_t>(count);
    }
};

constexpr std::size_t never = SIZE_MAX;

class FillByRequests : public ::testing::TestWithParam<std::tuple<std::size_t, Delivery>> {
  protected:
    void SetUp() override {
        PlayedRequests::delivery = std::get<1>(GetParam());
        PlayedRequests::delivered = 0;
        PlayedRequests::interruptionsLeft = PlayedRequests::delivery.interruptions;
        PlayedRequests::calls.clear();
    }
};

TEST_P(FillByRequests, AsksForTheRestUntilEveryByteIsThereOrTheSourceFails) {
    const std::size_t size = std::get<0>(GetParam());
    const Delivery& delivery = std::get<1>(GetParam());
    constexpr std::uint8_t untouched = 0xA5;
    std::vector<std::uint8_t> buffer(size + 16, untouched);

    const bool filled = platform::fillByRequests(buffer.data(), size, &PlayedRequests::request);

    const bool fails = delivery.failAfter < size;
    EXPECT_EQ(filled, !fails);
    const std::size_t written = fails ? delivery.failAfter : size;
    EXPECT_EQ(PlayedRequests::delivered, written);
    for (std::size_t i = 0; i < written; ++i) {
        ASSERT_EQ(buffer[i], PlayedRequests::byteAt(i)) << "byte " << i;
    }
    for (std::size_t i = size; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], untouched) << "beyond the range";
    }
    // Every call asks for exactly what is still missing, into the right place.
    for (const auto& [asked, before] : PlayedRequests::calls) {
        ASSERT_EQ(asked + before, size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FillByRequests,
    ::testing::Combine(::testing::Values(std::size_t{1}, std::size_t{256}, std::size_t{257},
                                         platform::maxSystemRandomRequest),
                       ::testing::Values(Delivery{"Whole", never, 0, never},
                                         Delivery{"AtMost100PerCall", 100, 0, never},
                                         Delivery{"InterruptedTwiceBeforeEachCall", never, 2,
                                                  never},
                                         Delivery{"ShortAndInterrupted", 4000, 1, never},
                                         Delivery{"FailingAfter200Bytes", 100, 0, 200})),
    [](const auto& info) {
        return "Size" + std::to_string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

}  // namespace
