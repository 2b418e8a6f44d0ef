// The recorded state of a generator: the words from which its next value is computed, written to
// the result files before a worker's first pass so that its stream can be regenerated and compared
// with its file. Only generators whose state may be shown have it: the ciphers' keys, the system's
// random source and the processor's instructions do not, since their values may be used as
// secrets.
//
// A generator G with a recorded state has
//   static constexpr std::size_t stateWordCount;
//   std::vector<std::uint64_t> stateWords() const;
//   [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words);
// where restoreStateWords is the exact inverse of stateWords: afterwards next() and fillValues()
// continue the recorded stream. It refuses (false, nothing changed) words that no state of G
// could have given: another count, or a word beyond its field's width or range.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace generators {

// A generator whose state words can be asked for, whether its class knows their count or, as a
// generator of the user's own (generators/loaded_generator.h), learns it from its library, and
// then gives none where the library records no state.
template <typename G>
concept ShowsItsState = requires(const G& recorded, G& restored,
                                 std::span<const std::uint64_t> words) {
    { recorded.stateWords() } -> std::same_as<std::vector<std::uint64_t>>;
    { restored.restoreStateWords(words) } -> std::same_as<bool>;
};

template <typename G>
concept RecordsItsState = ShowsItsState<G> && requires {
    { G::stateWordCount } -> std::convertible_to<std::size_t>;
};

// The words of `fields`, each widened to 64 bits, in order.
template <typename Word, std::size_t N>
std::vector<std::uint64_t> widenedWords(const std::array<Word, N>& fields) {
    return {fields.begin(), fields.end()};
}

// Whether every one of `words` fits in Word.
template <typename Word>
bool fitIn(std::span<const std::uint64_t> words) {
    return std::all_of(words.begin(), words.end(),
                       [](std::uint64_t word) { return word <= std::numeric_limits<Word>::max(); });
}

// Narrows `words` back into `fields`, when there are exactly N of them and each fits.
template <typename Word, std::size_t N>
bool narrowInto(std::array<Word, N>& fields, std::span<const std::uint64_t> words) {
    if (words.size() != N || !fitIn<Word>(words)) {
        return false;
    }
    std::transform(words.begin(), words.end(), fields.begin(),
                   [](std::uint64_t word) { return static_cast<Word>(word); });
    return true;
}

}  // namespace generators
