#include "generators/aes128_ctr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "key_stream.h"
#include "support/test_hooks.h"

namespace {

using testsupport::fromHex;
using testsupport::streamBytes;

TEST(Aes128Ctr, SeedingDrawsEightValuesForKeyAndCounter) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0});
    generators::Aes128Ctr generator;
    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 8u);
}

// NIST SP 800-38A, F.5.1 (CTR-AES128.Encrypt): key 2b7e1516 28aed2a6 abf71588 09cf4f3c, initial
// counter f0f1f2f3 f4f5f6f7 f8f9fafb fcfdfeff, given here as the seed values whose little-endian
// bytes they are. The key stream is the example's four output blocks.
TEST(Aes128Ctr, KeyStreamIsThatOfSp800_38aF51) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x16157E2B, 0xA6D2AE28, 0x8815F7AB, 0x3C4FCF09, 0xF3F2F1F0, 0xF7F6F5F4,
                    0xFBFAF9F8, 0xFFFEFDFC});
    generators::Aes128Ctr generator;
    EXPECT_EQ(streamBytes(generator, 16),
              fromHex("ec8cdf73 98607cb0 f2d21675 ea9ea1e4 362b7c3c 67735163 18a077d7 fc5073ae"
                      "6a2cc378 7889374f beb4c81b 17ba6c44 e89c399f f0f198c6 d40a31db 156cabfe"));
}

}  // namespace
