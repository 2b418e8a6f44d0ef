// The words of a generator's recorded state (generators/recorded_state.h) as text: each word in
// lower-case hexadecimal without leading zeros, as the result files' "start_state" holds them, and
// a whole state as its words separated by commas, as tarvix-stream prints it and --state takes
// it back. Written and read here alone, so that a state copied from one program reads the same in
// the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

// "1a2b" for 0x1A2B, "0" for 0.
std::string stateWordText(std::uint64_t word);

// The word that 1 to 16 hexadecimal digits (either case) give; none for anything else, a sign or
// a blank included.
std::optional<std::uint64_t> stateWordOf(std::string_view digits);

// "1a2b,0,ff": the words in order, separated by commas.
std::string stateText(std::span<const std::uint64_t> words);

// The words of such a text; none when a word is not one (an empty text included).
std::optional<std::vector<std::uint64_t>> stateOf(std::string_view text);

// The German line that refuses a --state that is no state of the generator `label`, whose state
// has `words` words.
std::string stateRefusalLine(std::string_view label, std::size_t words);

}  // namespace tarvix
