// libFuzzer target: arbitrary bytes become a command line (see option_parser_invariants.h), the
// parser scans it from a fresh state, and any broken invariant aborts with its description, so
// that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "option_parser_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string violation =
        parserfuzz::findInvariantViolation(parserfuzz::decodeCommandLine(data, size));
    if (!violation.empty()) {
        std::fprintf(stderr, "option parser invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
