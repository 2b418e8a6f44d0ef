// The catalogue of generators against the tests' own figures: the value size in which each run's
// file is written and the words of the state that its JSON records, and which entries a build
// without the cipher libraries keeps as not built, with the reason.
#include "generators/catalogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

namespace {

TEST(Catalogue, EachRunsValueSizeAndRecordedStateAreThoseOfItsFiles) {
    struct Expected {
        std::string name;
        std::size_t valueBytes;
        std::size_t recordedStateWords;
    };
    const Expected expected[] = {
        {"dummy", 1, 0},        {"mwc", 4, 5},          {"mcg", 1, 1},          {"mt", 4, 625},
        {"tarvix16", 2, 0},     {"tarvix32", 4, 0},     {"tarvix64", 8, 0},     {"getrandom", 1, 0},
        {"chacha20", 4, 0},     {"aes128ctr", 4, 0},    {"xoshiro256", 8, 4},   {"pcg64", 8, 4},
        {"tarvixseed16", 2, 0}, {"tarvixseed32", 4, 0}, {"tarvixseed64", 8, 0},
    };
    ASSERT_EQ(generators::catalogue.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const generators::CatalogueEntry& entry = generators::catalogue[i];
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.valueBytes, expected[i].valueBytes) << expected[i].name;
        EXPECT_EQ(entry.recordedStateWords, expected[i].recordedStateWords) << expected[i].name;
        EXPECT_EQ(entry.recordsItsState(), expected[i].recordedStateWords > 0) << expected[i].name;
    }
}

// Only the ciphers depend on the build's libraries; without them their entries stay, marked.
TEST(Catalogue, TheCipherEntriesAreNotBuiltWithoutTheirLibraries) {
    for (const generators::CatalogueEntry& entry : generators::catalogue) {
        const std::string name(entry.name);
        std::string reason;
        if (!TARVIX_CIPHER_GENERATORS && name == "chacha20") {
            reason = "ohne libsodium gebaut";
        } else if (!TARVIX_CIPHER_GENERATORS && name == "aes128ctr") {
            reason = "ohne OpenSSL gebaut";
        }
        EXPECT_EQ(entry.notBuiltReason, reason) << name;
        EXPECT_EQ(entry.built(), reason.empty()) << name;
    }
}

}  // namespace
