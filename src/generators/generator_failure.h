#pragma once

#include <string_view>

namespace generators {

// Generators report nothing but their two counters. A source that cannot deliver at all (the
// system's random source refuses, a cipher library cannot be set up) is the one exception: values
// in its place would be worthless and would reach the output files unnoticed. This prints one
// German line naming the source on standard error and ends the process with exit code 1, at once,
// from whichever thread it is called.
[[noreturn]] void failGeneratorSource(std::string_view source);

}  // namespace generators
