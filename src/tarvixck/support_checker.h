// The support checker: one sentence and an exit code that tell whether this processor supports
// the hardware random-number instruction, by the same test that the benchmark uses.
#pragma once

namespace tarvixck {

inline constexpr wchar_t supportedMessage[] = L"Der Prozessor unterstützt TARVIX.\n";
inline constexpr wchar_t unsupportedMessage[] = L"Der Prozessor unterstützt TARVIX *nicht*.\n";

// Writes the answer in one wide console write to standard output and returns the exit code:
// 0 when the instruction is supported, else 1. The exit code depends on the answer alone, not on
// whether the line reached the console.
int reportSupport();

}  // namespace tarvixck
