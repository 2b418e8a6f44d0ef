// What must hold for every command line the parser is given, checked over an argument vector
// built from arbitrary bytes. The libFuzzer target and the corpus test share it.
//
// The bytes: the first one is the environment (bit 0: POSIXLY_CORRECT present). Then words, each
// introduced by a kind byte K; K % 10 is the kind and K / 10 a small parameter p:
//   0, 9  text: the bytes up to the next 0 byte or the end, as they are
//   1     cluster: "-" and p % 8 + 1 characters of "vh?nti:xV-=%"
//   2     long option: "--", a prefix of a long option's name (next byte: which, next: length),
//         then per p % 3 nothing, "=" or "=8"
//   3     one of "--", "-", "", "=", "--=", "-=", "---" (p % 7)
//   4     long word: "", "-" or "--" (p % 3), filled with one character to 128 + 16 x next byte
//   5     percent signs: "-", "--" or "--threads=" (p % 3), then printf directives
//   6     bytes above 0x7F: "", "-" or "--" (p % 3), then up to 32 such bytes
//   7     a number or a text in its place: "0", "8", "-3", "abc", "2147483648", ...
//   8     the previous word's text once more (the same text at another address)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace parserfuzz {

struct CommandLine {
    bool posixlyCorrect = false;
    std::vector<std::string> words;  // after the program name
};

CommandLine decodeCommandLine(const std::uint8_t* data, std::size_t size);

// Runs the parser from a fresh state over `commandLine` until it reports no more options and
// returns the first broken invariant, described; empty when all held. Sets or removes
// POSIXLY_CORRECT as asked and leaves it so.
std::string findInvariantViolation(const CommandLine& commandLine);

}  // namespace parserfuzz
