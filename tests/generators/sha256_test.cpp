// The hash that names a generator's library: the published examples of SHA-256, whole and in
// pieces of sizes that cross the blocks anywhere.
#include "generators/sha256.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace generators {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string hashed(std::string_view text) {
    Sha256 hash;
    hash.add(bytesOf(text));
    return hexDigest(hash.finish());
}

struct KnownAnswer {
    std::string_view name;
    std::string message;
    std::string_view digest;
};

// Named by its name alone in the test's line.
void PrintTo(const KnownAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

class Sha256Test : public testing::TestWithParam<KnownAnswer> {};

TEST_P(Sha256Test, GivesThePublishedDigest) {
    EXPECT_EQ(hashed(GetParam().message), GetParam().digest);
}

// Pieces of 1 to 130 bytes in turn: every place in a block begins and ends a piece.
TEST_P(Sha256Test, GivesTheSameDigestForTheMessageInPieces) {
    const std::string_view message = GetParam().message;
    Sha256 hash;
    std::size_t piece = 1;
    for (std::size_t at = 0; at < message.size(); at += piece, piece = piece % 130 + 1) {
        hash.add(bytesOf(message.substr(at, piece)));
    }
    EXPECT_EQ(hexDigest(hash.finish()), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    PublishedExamples, Sha256Test,
    testing::Values(
        KnownAnswer{"Empty", "",
                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownAnswer{"Abc", "abc",
                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits into the message's block.
        KnownAnswer{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        KnownAnswer{"MillionA", std::string(1000000, 'a'),
                    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const testing::TestParamInfo<KnownAnswer>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace generators
