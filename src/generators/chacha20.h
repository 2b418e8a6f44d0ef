#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "generators/abstract_random_number_generator.h"
#include "generators/bulk_reserve.h"

namespace generators {

// The key stream of the ChaCha20 cipher of RFC 8439 (libsodium's implementation), as 32-bit
// values: each value is four key-stream bytes, read little-endian, so that the values written out
// are the key stream itself.
//
// Seeding draws eleven values from the seed source: eight make the 256-bit key and three the
// 96-bit nonce, each value's bytes little-endian, and the stream starts at block 0. The block
// counter of RFC 8439 has 32 bits, 256 GiB of key stream per nonce; where it would overflow, the
// stream goes on under the next nonce (counted up as a little-endian number) from block 0 rather
// than repeat a block.
class ChaCha20 final : public AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    static constexpr std::size_t blockSize = 64;
    using Key = std::array<unsigned char, 32>;
    using Nonce = std::array<unsigned char, 12>;

    ChaCha20() { seed(); }

    void seed() override;

    // The stream under `key` and `nonce` from block `firstBlock` on.
    void setStream(const Key& key, const Nonce& nonce, std::uint32_t firstBlock = 0);

    std::uint32_t next() override { return reserve_.next<std::uint32_t>(keystream()); }

    void fillValues(std::uint32_t* values, std::int64_t count) {
        reserve_.fill(values, count, keystream());
    }

  private:
    // The reserve's source: the generator's own stream.
    struct Keystream {
        ChaCha20* generator;
        void operator()(unsigned char* bytes, std::size_t size) const {
            generator->produce(bytes, size);
        }
    };
    Keystream keystream() { return {this}; }
    // The next size / blockSize blocks.
    void produce(unsigned char* bytes, std::size_t size);
    void advanceNonce();

    Key key_{};
    Nonce nonce_{};
    // The next block to produce under nonce_; below 2^32.
    std::uint64_t block_ = 0;
    // As much as one library call of a fill: single draws refill it at the cost per byte of a
    // fill.
    BulkReserve<zeroInputSize, blockSize> reserve_;
};

}  // namespace generators
