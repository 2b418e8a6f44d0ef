#include "generators/system_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "support/case_names.h"
#include "support/source_failure.h"
#include "support/test_hooks.h"

namespace {

using testsupport::PrintTo;

// The system's random source played by the test: byte number i of all requests together is a
// function of i without a short period; every request's size is recorded.
struct PlayedSource {
    static inline std::uint64_t position = 0;
    static inline std::vector<std::size_t> requests;
    static inline bool refuses = false;

    static std::uint8_t byteAt(std::uint64_t i) {
        return static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 16));
    }

    static bool deliver(void* buffer, std::size_t size) {
        requests.push_back(size);
        if (refuses) {
            return false;
        }
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = byteAt(position++);
        }
        return true;
    }
};

class PlayedSystemRandom : public ::testing::Test {
  protected:
    void SetUp() override {
        hooks_.countSeedsDrawnFromRandS();
        PlayedSource::position = 0;
        PlayedSource::requests.clear();
        PlayedSource::refuses = false;
        hooks_.systemSeams.systemRandom = &PlayedSource::deliver;
    }

    testsupport::TestHooks hooks_;
};

TEST_F(PlayedSystemRandom, ConstructionDrawsOneSeedAndAsksTheSourceNothing) {
    generators::SystemRandom generator;
    EXPECT_EQ(testsupport::TestHooks::seedsDrawn(), 1);
    EXPECT_TRUE(PlayedSource::requests.empty());
}

// A sequence of fills (positive) and single draws (negative), and the requests it makes of the
// source: a fill takes what the reserve holds, then asks for the rest in requests of at most
// 64 KiB straight into the buffer; a draw that finds the reserve empty refills it with one
// request of 64 KiB.
struct RequestCase {
    const char* name;
    std::vector<int> steps;
    std::vector<std::size_t> requests;
};
class PlayedRequests : public PlayedSystemRandom,
                       public ::testing::WithParamInterface<RequestCase> {};

TEST_P(PlayedRequests, HandOutTheSourcesBytesInOrder) {
    static_assert(generators::SystemRandom::requestSize == 65536);
    generators::SystemRandom generator;
    generators::AbstractRandomNumberGenerator<std::uint8_t>& interface = generator;
    std::vector<std::uint8_t> delivered;
    for (const int step : GetParam().steps) {
        if (step >= 0) {
            std::vector<std::uint8_t> filled(static_cast<std::size_t>(step));
            generator.fillValues(filled.data(), step);
            delivered.insert(delivered.end(), filled.begin(), filled.end());
        } else {
            for (int i = 0; i < -step; ++i) {
                delivered.push_back(interface());
            }
        }
    }

    for (std::size_t i = 0; i < delivered.size(); ++i) {
        ASSERT_EQ(delivered[i], PlayedSource::byteAt(i)) << "byte " << i;
    }
    EXPECT_EQ(PlayedSource::requests, GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PlayedRequests,
    ::testing::Values(RequestCase{"FillBelowOneRequest", {1000}, {1000}},
                      RequestCase{"FillOfExactlyOneRequest", {65536}, {65536}},
                      RequestCase{"FillOfSeveralRequests", {200000}, {65536, 65536, 65536, 3392}},
                      RequestCase{"DrawsRefillTheWholeReserve", {-1, -65536}, {65536, 65536}},
                      RequestCase{"FillTakesTheReserveFirst", {-300, 100000}, {65536, 34764}},
                      RequestCase{
                          "FillWithinTheReserveAsksNothing", {1000, -300, 600}, {1000, 65536}},
                      RequestCase{"FillAfterTheReserveIsUsedUp", {-65536, 10}, {65536, 10}}),
    testsupport::caseName);

// The failure carries the line that ends the run.
TEST_F(PlayedSystemRandom, ARefusingSourceFailsWithTheLineThatNamesIt) {
    PlayedSource::refuses = true;
    const std::string line = "FEHLER: Die Zufallsquelle des Systems liefert keine Zufallswerte.";
    generators::SystemRandom generator;
    std::vector<std::uint8_t> bytes(1000);
    EXPECT_EQ(testsupport::sourceFailureLine([&] { generator.next(); }), line);
    EXPECT_EQ(testsupport::sourceFailureLine([&] { generator.fillValues(bytes.data(), 1000); }),
              line);
}

// Several requests of 64 KiB and a shorter one.
TEST(SystemRandom, TheSystemsSourceDeliversVaryingBytes) {
    generators::SystemRandom generator;
    std::vector<std::uint8_t> bytes(3 * 65536 + 4096);
    generator.fillValues(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // 4096 random bytes take nearly every value; all zeros or a stuck byte take a handful. So do
    // the last 4096 of each request, which a short delivery would leave as the buffer held them.
    for (const std::size_t end :
         {std::size_t{65536}, std::size_t{2 * 65536}, std::size_t{3 * 65536}, bytes.size()}) {
        EXPECT_GT(std::set<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(end - 4096),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(end))
                      .size(),
                  200u)
            << "the 4096 bytes before " << end;
    }

    generators::SystemRandom other;
    std::vector<std::uint8_t> otherBytes(bytes.size());
    other.fillValues(otherBytes.data(), static_cast<std::int64_t>(otherBytes.size()));
    EXPECT_NE(bytes, otherBytes);
}

}  // namespace
