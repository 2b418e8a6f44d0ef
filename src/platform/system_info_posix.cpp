#include "platform/system_info.h"

#include <unistd.h>

#include "platform/processor_set.h"
#include "platform/random_source.h"
#include "platform/system_answers.h"

namespace platform {
namespace {
// The reported version that makes the seed source take the system's random source, as current
// Windows does for this program.
constexpr DWORD reportedMajorVersion = 6;
constexpr DWORD reportedMinorVersion = 2;

DWORD allowedProcessorCount() {
    ProcessorSet allowed;
    const int count = allowed.readCallingThreadsAffinity() ? allowed.count() : 0;
    return count > 0 ? static_cast<DWORD>(count) : 1;
}
}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
    info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    info->dwNumberOfProcessors = allowedProcessorCount();
}

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool ownVersion(OSVERSIONINFOA* info) {
    if (info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        return false;
    }
    info->dwMajorVersion = reportedMajorVersion;
    info->dwMinorVersion = reportedMinorVersion;
    info->dwBuildNumber = 9200;
    info->dwPlatformId = 2;
    info->szCSDVersion[0] = '\0';
    return true;
}

int ownRandS(unsigned int* value) {
    // The system's random source asks again where a signal interrupts the request or it
    // delivers fewer bytes than asked for.
    return systemRandomBytes(value, sizeof *value) ? 0 : 1;
}

}  // namespace platform
