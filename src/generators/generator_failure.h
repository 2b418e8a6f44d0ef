#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace generators {

// Generators report nothing but their two counters. A source that cannot deliver at all (the
// system's random source refuses, a cipher library cannot be set up, the seed source has no seed)
// is the one exception: values in its place would be worthless and would reach the output files
// unnoticed. It is thrown as this, whose what() is the one German line for standard error. The
// worker that builds and uses the generator catches it, and the run ends the program with that
// line once every worker has ended.
class GeneratorSourceFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws GeneratorSourceFailure with the line that names `source`.
[[noreturn]] void failGeneratorSource(std::string_view source);

// Throws GeneratorSourceFailure for a seed that the system's random source did not deliver.
[[noreturn]] void failSeedSource();

}  // namespace generators
