/*
 * Computes SHA-256 over a message that may arrive in pieces of any length, and writes a digest as
 * hexadecimal text. add cuts the input into 64-byte blocks and hands each to compress, which folds
 * it into state_; bytes that do not fill a block wait in pending_ for the next call. finish sends
 * the padding through add as well, then reads the digest out of state_. It leaves the padded state
 * behind, so an object serves one message, with every add before finish.
 */
#include "generators/sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace generators {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> initialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Each byte is widened before its shift: promoted to int only, a first byte of 0x80 or more would
// reach the sign bit at << 24.
std::uint32_t bigEndianWord(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

}  // namespace

Sha256::Sha256() : state_(initialState) {}

// Reads 64 bytes from `block`, one at a time, so the caller's data needs no alignment.
void Sha256::compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> schedule;
    for (std::size_t i = 0; i < 16; ++i) {
        schedule[i] = bigEndianWord(block + 4 * i);
    }
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t w15 = schedule[i - 15];
        const std::uint32_t w2 = schedule[i - 2];
        const std::uint32_t sigma0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
        const std::uint32_t sigma1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
        schedule[i] = schedule[i - 16] + sigma0 + schedule[i - 7] + sigma1;
    }
    // Copies: state_ keeps the values from before the block, which are added back after the
    // rounds.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t first = h + sum1 + choice + roundConstants[i] + schedule[i];
        const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t second = sum0 + majority;
        // Shifted from h downwards so that each variable takes its neighbour's old value; e needs
        // d before d is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + first;
        d = c;
        c = b;
        b = a;
        a = first + second;
    }
    const std::array<std::uint32_t, 8> worked = {a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] += worked[i];
    }
}

void Sha256::add(std::span<const std::uint8_t> bytes) {
    messageBytes_ += bytes.size();
    if (pendingBytes_ > 0) {
        const std::size_t taken = std::min(bytes.size(), pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, bytes.data(), taken);
        pendingBytes_ += taken;
        bytes = bytes.subspan(taken);
        // Without this return, the copy at the end would reset pendingBytes_ to 0 and lose the
        // bytes gathered so far.
        if (pendingBytes_ < pending_.size()) {
            return;
        }
        compress(pending_.data());
        pendingBytes_ = 0;
    }
    for (; bytes.size() >= pending_.size(); bytes = bytes.subspan(pending_.size())) {
        compress(bytes.data());
    }
    // Less than a block is left and nothing is pending, so the rest goes to the front of pending_.
    std::memcpy(pending_.data(), bytes.data(), bytes.size());
    pendingBytes_ = bytes.size();
}

// The length is taken before the padding, because add counts padding bytes too.
Sha256::Digest Sha256::finish() {
    // The padding: a one bit, zeros up to 8 bytes before a block's end, then the message's length
    // in bits, big-endian.
    const std::uint64_t messageBits = messageBytes_ * 8;
    const std::uint8_t one = 0x80;
    add({&one, 1});
    const std::uint8_t zero = 0;
    // A 3-byte message has 4 bytes pending here and takes 52 zeros to reach 56; a 60-byte one has
    // 61, so 3 zeros complete that block and 56 more start another.
    while (pendingBytes_ != pending_.size() - 8) {
        add({&zero, 1});
    }
    std::array<std::uint8_t, 8> length;
    for (std::size_t i = 0; i < 8; ++i) {
        length[i] = static_cast<std::uint8_t>(messageBits >> (56 - 8 * i));
    }
    // These 8 bytes fill the block, so add compresses it and state_ is final.
    add(length);
    Digest digest;
    for (std::size_t i = 0; i < state_.size(); ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            digest[4 * i + b] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * b));
        }
    }
    return digest;
}

// High nibble first, with leading zeros kept: 0x0A becomes "0a".
std::string hexDigest(const Sha256::Digest& digest) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

}  // namespace generators
