/*
 * Makes the key stream by XORing zeros with it. The library call keeps no position, so key, nonce
 * and next block live in the object and are passed anew each time; produce moves the position on,
 * and setStream replaces it and empties the reserve.
 */
#include "generators/chacha20.h"

#include <sodium.h>

#include <algorithm>
#include <string_view>

#include "generators/generator_failure.h"
#include "generators/seed_bytes.h"

namespace generators {
namespace {
constexpr std::string_view libraryName = "libsodium (ChaCha20)";
constexpr std::uint64_t blocksPerNonce = std::uint64_t{1} << 32;
// Blocks per library call: as many as the zeros that the call XORs with the key stream.
constexpr std::uint64_t blocksPerCall = zeroInputSize / ChaCha20::blockSize;

}  // namespace

void ChaCha20::seed() {
    const Key key = seedBytes<std::tuple_size_v<Key>>();
    const Nonce nonce = seedBytes<std::tuple_size_v<Nonce>>();
    setStream(key, nonce);
}

void ChaCha20::setStream(const Key& key, const Nonce& nonce, std::uint32_t firstBlock) {
    // Selects the fastest implementation for this processor; later calls return at once.
    if (sodium_init() < 0) {
        failGeneratorSource(libraryName);
    }
    key_ = key;
    nonce_ = nonce;
    block_ = firstBlock;
    reserve_ = {};
}

void ChaCha20::produce(unsigned char* bytes, std::size_t size) {
    std::uint64_t blocks = size / blockSize;
    while (blocks > 0) {
        // Stops at the nonce's last block, so the 32-bit counter never wraps within a call: at
        // block_ = 2^32 - 1 with 5 blocks wanted, count is 1, and the other 4 are blocks 0 to 3 of
        // the next nonce.
        const std::uint64_t count = std::min({blocks, blocksPerCall, blocksPerNonce - block_});
        const std::size_t chunk = static_cast<std::size_t>(count) * blockSize;
        if (crypto_stream_chacha20_ietf_xor_ic(bytes, zeroInput.data(), chunk, nonce_.data(),
                                               static_cast<std::uint32_t>(block_),
                                               key_.data()) != 0) {
            failGeneratorSource(libraryName);
        }
        bytes += chunk;
        blocks -= count;
        block_ += count;
        if (block_ == blocksPerNonce) {
            advanceNonce();
            block_ = 0;
        }
    }
}

void ChaCha20::advanceNonce() {
    // Carries from the first byte upwards: FF 00 becomes 00 01, and a nonce of all FF wraps to
    // zero.
    for (unsigned char& byte : nonce_) {
        if (++byte != 0) {
            return;
        }
    }
}

}  // namespace generators
