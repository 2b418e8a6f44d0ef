#include "generators/system_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/random_source.h"
#include "support/source_failure.h"
#include "support/test_hooks.h"

namespace {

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
        hooks_.platformSeams.systemRandom = &PlayedSource::deliver;
    }

    testsupport::TestHooks hooks_;
};

TEST_F(PlayedSystemRandom, ConstructionDrawsOneSeedAndAsksTheSourceNothing) {
    generators::SystemRandom generator;
    EXPECT_EQ(testsupport::TestHooks::seedsDrawn(), 1);
    EXPECT_TRUE(PlayedSource::requests.empty());
}

TEST_F(PlayedSystemRandom, FillsAndDrawsHandOutTheSourcesBytesInOrderInRequestsOf256) {
    generators::SystemRandom generator;
    std::vector<std::uint8_t> delivered;
    std::vector<std::uint8_t> filled(1000);
    generator.fillValues(filled.data(), 1000);
    delivered.insert(delivered.end(), filled.begin(), filled.end());
    for (int i = 0; i < 300; ++i) {
        delivered.push_back(
            static_cast<generators::AbstractRandomNumberGenerator<std::uint8_t>&>(generator)());
    }
    generator.fillValues(filled.data(), 600);
    delivered.insert(delivered.end(), filled.begin(), filled.begin() + 600);

    ASSERT_EQ(delivered.size(), PlayedSource::position);
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        ASSERT_EQ(delivered[i], PlayedSource::byteAt(i)) << "byte " << i;
    }
    // The fill of 1000: three full requests and the rest; the draws: two requests of 256; the
    // fill of 600 takes 212 from the last of them, then 256, 132.
    EXPECT_EQ(PlayedSource::requests,
              (std::vector<std::size_t>{256, 256, 256, 232, 256, 256, 256, 132}));
}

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

TEST(SystemRandom, TheSystemsSourceDeliversVaryingBytes) {
    generators::SystemRandom generator;
    std::vector<std::uint8_t> bytes(4096);
    generator.fillValues(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // 4096 random bytes take nearly every value; all zeros or a stuck byte take a handful.
    EXPECT_GT(std::set<std::uint8_t>(bytes.begin(), bytes.end()).size(), 200u);

    generators::SystemRandom other;
    std::vector<std::uint8_t> otherBytes(bytes.size());
    other.fillValues(otherBytes.data(), static_cast<std::int64_t>(otherBytes.size()));
    EXPECT_NE(bytes, otherBytes);
}

}  // namespace
