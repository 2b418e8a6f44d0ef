// The run time declares rand_s only when asked to.
#define _CRT_RAND_S

#include "platform/system_info.h"

#include <cstdlib>

#include "platform/system_answers.h"

namespace platform {

// Without the leading :: the call would find this function again and recurse endlessly.
void GetSystemInfo(SYSTEM_INFO* info) {
    ::GetSystemInfo(info);
}

std::uint64_t physicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    // The system reads the structure's size from here and fails the call if it is not set.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return 0;
    }
    return status.ullTotalPhys;
}

bool ownVersion(OSVERSIONINFOA* info) {
    return ::GetVersionExA(info) != 0;
}

int ownRandS(unsigned int* value) {
    return ::rand_s(value);
}

}  // namespace platform
