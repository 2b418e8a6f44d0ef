/*
 * Pins the calling thread through an affinity mask whose single set bit is the processor's number.
 */
#include "platform/threads.h"

namespace platform {

std::optional<std::uint32_t> pinCurrentThreadToProcessor(std::uint32_t logicalProcessor) {
    constexpr std::uint32_t maskWidth = sizeof(DWORD_PTR) * 8;
    if (logicalProcessor >= maskWidth) {
        return std::nullopt;
    }
    // The 1 is widened before the shift, since an int has no bit 40.
    const DWORD_PTR mask = DWORD_PTR{1} << logicalProcessor;
    if (SetThreadAffinityMask(GetCurrentThread(), mask) == 0) {
        return std::nullopt;
    }
    return logicalProcessor;
}

}  // namespace platform
