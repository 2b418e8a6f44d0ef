#include "platform/system_limits.h"

#include "platform/windows_names.h"

namespace platform {

SystemLimits systemLimits() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return {};
    }
    // Windows sets no count of threads; address space and commit limit bound them, and those
    // show when a thread is created. Nor has it a memory cgroup.
    return {std::nullopt, memoryLimit({status.ullTotalPhys, status.ullAvailPhys, std::nullopt})};
}

}  // namespace platform
