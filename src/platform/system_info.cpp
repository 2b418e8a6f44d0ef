#ifdef _WIN32
// The run time declares rand_s only when asked to.
#define _CRT_RAND_S
#endif

#include "platform/system_info.h"

#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>

#include "platform/processor_set.h"
#include "platform/random_source.h"
#endif

#include "platform/system_seams.h"

namespace platform {

#ifdef _WIN32

void GetSystemInfo(SYSTEM_INFO* info) {
    ::GetSystemInfo(info);
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (const auto source = systemSeams().reportedVersion) {
        source(&info->dwMajorVersion, &info->dwMinorVersion);
        return TRUE;
    }
    return ::GetVersionExA(info);
}

int rand_s(unsigned int* value) {
    if (const auto source = systemSeams().randS) {
        return source(value);
    }
    const int result = ::rand_s(value);
    if (result != 0) {
        *value = 0;
    }
    return result;
}

std::uint64_t physicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return 0;
    }
    return status.ullTotalPhys;
}

#else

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

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        return FALSE;
    }
    info->dwMajorVersion = reportedMajorVersion;
    info->dwMinorVersion = reportedMinorVersion;
    if (const auto source = systemSeams().reportedVersion) {
        source(&info->dwMajorVersion, &info->dwMinorVersion);
    }
    info->dwBuildNumber = 9200;
    info->dwPlatformId = 2;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

int rand_s(unsigned int* value) {
    if (const auto source = systemSeams().randS) {
        return source(value);
    }
    // The system's random source asks again where a signal interrupts the request or it
    // delivers fewer bytes than asked for.
    if (!systemRandomBytes(value, sizeof *value)) {
        *value = 0;
        return 1;
    }
    return 0;
}

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

#endif

}  // namespace platform
