// Bit sequences over GF(2) and the shortest linear recurrence that produces one
// (Berlekamp–Massey). A generator whose steps are linear over GF(2) (xoshiro256**'s) produces, in
// every bit of its state, a sequence whose shortest recurrence is its characteristic polynomial, on
// which its jump ahead is built (jump_ahead.h). The length of the recurrence is the sequence's
// linear complexity, which tarvix-verify tests files for.
//
// Bits are packed into 64-bit words, bit i of a sequence or the coefficient of x^i of a polynomial
// in bit i % 64 of word i / 64.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace generators::gf2 {

using Bits = std::vector<std::uint64_t>;

inline bool bitAt(std::span<const std::uint64_t> bits, std::size_t index) {
    return (bits[index / 64] >> (index % 64)) & 1;
}

inline void setBit(Bits& bits, std::size_t index) {
    bits[index / 64] |= std::uint64_t{1} << (index % 64);
}

// The 64 bits of `bits` from bit `from` on, zeros beyond its end.
inline std::uint64_t wordAt(std::span<const std::uint64_t> bits, std::size_t from) {
    const std::size_t word = from / 64;
    const std::size_t shift = from % 64;
    const std::uint64_t low = word < bits.size() ? bits[word] >> shift : 0;
    const std::uint64_t high =
        shift != 0 && word + 1 < bits.size() ? bits[word + 1] << (64 - shift) : 0;
    return low | high;
}

// Word `word` of `bits` times x^shift.
inline std::uint64_t shiftedWordAt(std::span<const std::uint64_t> bits, std::size_t shift,
                                   std::size_t word) {
    if (64 * word >= shift) {
        return wordAt(bits, 64 * word - shift);
    }
    return 64 * word + 64 > shift ? wordAt(bits, 0) << (shift - 64 * word) : 0;
}

// The shortest recurrence s[n] = c[1] s[n-1] + ... + c[L] s[n-L] that the first `count` bits of
// `sequence` satisfy: its length L and its connection polynomial 1 + c[1] x + ... + c[L] x^L.
struct Recurrence {
    std::size_t length = 0;
    Bits connection;
};

inline Recurrence shortestRecurrence(std::span<const std::uint64_t> sequence, std::size_t count) {
    const std::size_t words = count / 64 + 2;
    // The sequence backwards, so that the bits a discrepancy sums, s[n] down to s[n-L], lie in
    // ascending order beside the coefficients they meet: a word at a time.
    Bits reversed(words);
    for (std::size_t i = 0; i < count; ++i) {
        if (bitAt(sequence, i)) {
            setBit(reversed, count - 1 - i);
        }
    }
    Bits connection(words);
    Bits previous(words);  // the connection polynomial before the length last grew
    Bits before(words);
    connection[0] = previous[0] = 1;
    std::size_t length = 0;
    std::size_t previousLength = 0;  // which the previous polynomial's degree does not exceed
    std::size_t shift = 1;           // steps since the length last grew
    for (std::size_t n = 0; n < count; ++n, ++shift) {
        // A polynomial's degree never exceeds its length: the words up to it hold every
        // coefficient.
        std::uint64_t discrepancy = 0;
        for (std::size_t word = 0; word <= length / 64; ++word) {
            discrepancy ^= connection[word] & wordAt(reversed, count - 1 - n + 64 * word);
        }
        if ((std::popcount(discrepancy) & 1) == 0) {
            continue;
        }
        const bool grows = 2 * length <= n;
        if (grows) {
            std::copy(connection.begin(), connection.end(), before.begin());
        }
        const std::size_t last = std::min(words - 1, (shift + previousLength) / 64);
        for (std::size_t word = shift / 64; word <= last; ++word) {
            connection[word] ^= shiftedWordAt(previous, shift, word);
        }
        if (grows) {
            previousLength = length;
            length = n + 1 - length;
            previous.swap(before);
            shift = 0;
        }
    }
    connection.resize(length / 64 + 1);
    return {length, connection};
}

}  // namespace generators::gf2
