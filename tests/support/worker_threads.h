// Threads for tests of the platform layer's thread services, on every system.
#pragma once

#include <vector>

#include "platform/threads.h"

namespace testsupport {

// Runs `routine` with `parameter` on a thread of its own and returns once it has ended.
inline void runOnOwnThread(platform::LPTHREAD_START_ROUTINE routine, platform::LPVOID parameter) {
    using namespace platform::windows_names;  // TRUE and INFINITE, macros on Windows
    HANDLE thread = platform::CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    platform::WaitForMultipleObjects(1, &thread, TRUE, INFINITE);
    platform::CloseHandle(thread);
}

// One suspended thread per element of `parameters`, each given the element's address; the
// handles in that order, a null handle where creation failed.
template <typename Range>
std::vector<platform::HANDLE> createSuspendedThreads(platform::LPTHREAD_START_ROUTINE routine,
                                                     Range& parameters) {
    using namespace platform::windows_names;  // CREATE_SUSPENDED, a macro on Windows
    std::vector<HANDLE> handles;
    for (auto& parameter : parameters) {
        handles.push_back(
            platform::CreateThread(nullptr, 0, routine, &parameter, CREATE_SUSPENDED, nullptr));
    }
    return handles;
}

}  // namespace testsupport
