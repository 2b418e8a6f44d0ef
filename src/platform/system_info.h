// What the system tells about itself: processor count, version, physical memory, and the run
// time's random source rand_s.
//
// Elsewhere than on Windows, the processor count is the number of logical processors this process
// may run on (taskset and cpusets respected); the version query reports 6.2, which is what current
// Windows reports to a program that declares no compatibility with later versions; rand_s draws
// from the kernel's random source.
#pragma once

#include <cstdint>

#include "platform/windows_names.h"

namespace platform {

void GetSystemInfo(SYSTEM_INFO* info);
BOOL GetVersionExA(OSVERSIONINFOA* info);
// 0 on success, as the run time's rand_s; on failure *value is 0.
int rand_s(unsigned int* value);

// Installed physical memory in bytes, 0 when the system does not say.
std::uint64_t physicalMemoryBytes();

}  // namespace platform
