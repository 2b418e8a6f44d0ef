// libFuzzer target: arbitrary bytes as a result file, read and planned (see
// call_record_invariants.h); any broken invariant aborts with its description, so that libFuzzer
// keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "call_record_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string violation = recordfuzz::findInvariantViolation(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!violation.empty()) {
        std::fprintf(stderr, "call record invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
