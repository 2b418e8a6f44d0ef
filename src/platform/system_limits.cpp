/*
 * Finds the tightest memory limit by offering each figure to a running minimum that starts empty.
 */
#include "platform/system_limits.h"

namespace platform {
namespace {
// Keeps the smaller limit, the one already held on a tie.
void keepSmaller(std::optional<MemoryLimit>& smallest, MemoryLimitSource source,
                 std::optional<std::uint64_t> bytes) {
    // An absent figure is skipped, but a figure of 0 counts and wins.
    if (bytes && (!smallest || *bytes < smallest->bytes)) {
        smallest = MemoryLimit{source, *bytes};
    }
}
}  // namespace

std::optional<MemoryLimit> memoryLimit(const MemoryFigures& figures) {
    std::optional<MemoryLimit> smallest;
    // With 16 GiB physical, 9 GiB available and no cgroup figure, the result is availableMemory
    // with 9 GiB.
    keepSmaller(smallest, MemoryLimitSource::physicalMemory, figures.physicalMemory);
    keepSmaller(smallest, MemoryLimitSource::availableMemory, figures.availableMemory);
    keepSmaller(smallest, MemoryLimitSource::memoryCgroup, figures.memoryCgroupRoom);
    return smallest;
}

}  // namespace platform
