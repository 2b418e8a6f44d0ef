#include "generators/chacha20.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <vector>

#include "key_stream.h"
#include "support/test_hooks.h"

namespace {

using testsupport::fromHex;
using testsupport::streamBytes;

// The key 00 01 ... 1f and the nonce 00 00 00 09 00 00 00 4a 00 00 00 00 of RFC 8439's block
// example, as the seed values whose little-endian bytes they are.
const std::vector<std::uint32_t> exampleSeeds{0x03020100, 0x07060504, 0x0B0A0908, 0x0F0E0D0C,
                                              0x13121110, 0x17161514, 0x1B1A1918, 0x1F1E1D1C,
                                              0x09000000, 0x4A000000, 0x00000000};

TEST(ChaCha20, SeedingDrawsElevenValuesForKeyAndNonce) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0});
    generators::ChaCha20 generator;
    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 11u);
}

// RFC 8439, section 2.3.2: the block function with block count 1. The stream starts at block 0,
// so block 1 is the second 16 values.
TEST(ChaCha20, BlockOneIsThatOfRfc8439Section2_3_2) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds(exampleSeeds);
    generators::ChaCha20 generator;
    streamBytes(generator, 16);
    EXPECT_EQ(streamBytes(generator, 16),
              fromHex("10f1e7e4 d13b5915 500fdd1f a32071c4 c7d1f4c7 33c06803 0422aa9a c3d46c4e"
                      "d2826446 079faa09 14c2d705 d98b02a2 b5129cd1 de164eb9 cbd083e8 a2503c4e"));
}

// RFC 8439, appendix A.1, test vectors 1 and 2: key and nonce all zero, blocks 0 and 1.
TEST(ChaCha20, ZeroKeyStreamIsThatOfRfc8439AppendixA1) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0});
    generators::ChaCha20 generator;
    EXPECT_EQ(streamBytes(generator, 32),
              fromHex("76b8e0ad a0f13d90 405d6ae5 5386bd28 bdd219b8 a08ded1a a836efcc 8b770dc7"
                      "da41597c 5157488d 7724e03f b8d84a37 6a43b8f4 1518a11c c387b669 b2ee6586"
                      "9f07e7be 5551387a 98ba977c 732d080d cb0f29a0 48e36569 12c6533e 32ee7aed"
                      "29b72176 9ce64e43 d57133b0 74d839d5 31ed1f28 510afb45 ace10a1f 4b794d6f"));
}

// One block of the library's stream under key and nonce.
std::vector<unsigned char> libraryBlock(const generators::ChaCha20::Key& key,
                                        const generators::ChaCha20::Nonce& nonce,
                                        std::uint32_t block) {
    std::vector<unsigned char> bytes(generators::ChaCha20::blockSize, 0);
    crypto_stream_chacha20_ietf_xor_ic(bytes.data(), bytes.data(), bytes.size(), nonce.data(),
                                       block, key.data());
    return bytes;
}

// The 32-bit block counter runs out after block 2^32 - 1; the stream goes on with the next nonce
// from block 0, for single draws and fills alike. The nonce counts up with its carry.
TEST(ChaCha20, PastTheLastBlockOfANonceTheStreamGoesOnUnderTheNext) {
    ASSERT_GE(sodium_init(), 0);
    const generators::ChaCha20::Key key{7, 6, 5};
    const generators::ChaCha20::Nonce nonce{0xFF, 0xFF, 0x12};
    const generators::ChaCha20::Nonce nextNonce{0x00, 0x00, 0x13};
    std::vector<unsigned char> expected = libraryBlock(key, nonce, 0xFFFFFFFF);
    for (std::uint32_t block = 0; block < 3; ++block) {
        const std::vector<unsigned char> bytes = libraryBlock(key, nextNonce, block);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }

    generators::ChaCha20 drawn;
    drawn.setStream(key, nonce, 0xFFFFFFFF);
    EXPECT_EQ(streamBytes(drawn, 64), expected);

    generators::ChaCha20 filled;
    filled.setStream(key, nonce, 0xFFFFFFFF);
    std::vector<std::uint32_t> values(64);
    filled.fillValues(values.data(), 64);
    EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<unsigned char*>(values.data()),
                                         reinterpret_cast<unsigned char*>(values.data()) + 256),
              expected);
}

}  // namespace
