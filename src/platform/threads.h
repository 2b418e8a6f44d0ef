// Threads and priorities.
//
// On Windows these are the kernel's own services. Elsewhere they are built on POSIX threads with
// the behaviour the program relies on: a thread is created suspended and starts only when it is
// resumed; a wait for all of a set of threads has no limit on the set's size; priorities are
// raised through nice values, never through a real-time scheduling class, and a call without the
// privilege fails quietly.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/windows_names.h"

namespace platform {

// The memory that one more thread takes besides what its creator allocates for it: the system's
// record behind its handle, the pages of its own stack that it touches and the kernel's stack and
// task records. Measured with 2,000 suspended threads on Linux x86-64: 8.5 KiB of the process's
// own pages, a 16 KiB kernel stack and 5 KiB of kernel records per thread. A Windows thread's
// kernel stack, environment block and first stack pages take about as much.
inline constexpr std::uint64_t threadMemoryBytes = 32 * 1024;

#ifdef _WIN32
using ::CloseHandle;
using ::CreateThread;
using ::GetCurrentProcess;
using ::GetCurrentThread;
using ::ResumeThread;
using ::SetPriorityClass;
using ::SetThreadPriority;
using ::WaitForMultipleObjects;
#else
// Only the arguments the program uses are honoured: no security attributes, the default stack
// size, and the creation flag CREATE_SUSPENDED (without it the thread starts at once). The thread
// blocks every signal that can be blocked but those of a fault in its own code, so that signals
// sent to the process reach the thread that is no worker.
HANDLE CreateThread(void* securityAttributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
// Waits for thread handles only, and for all of them: WAIT_FAILED, without waiting, when waitAll
// is FALSE; WAIT_TIMEOUT when the milliseconds (unless INFINITE) pass before every thread ended.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
BOOL SetThreadPriority(HANDLE thread, int priority);
#endif

// CreateThread's start routine for a thread function written as a plain DWORD f(LPVOID) on every
// system: &startRoutine<&f>. On Windows it adds the calling convention that the system calls
// start routines with (WINAPI, which 32-bit code must match).
template <DWORD (*threadFunction)(LPVOID)>
#ifdef _WIN32
DWORD WINAPI
#else
DWORD
#endif
startRoutine(LPVOID parameter) {
    return threadFunction(parameter);
}

// Waits until every thread in `handles` has ended, in batches of the MAXIMUM_WAIT_OBJECTS handles
// that one system wait accepts, so that any number of threads can be waited for.
void waitForAllThreads(const HANDLE* handles, std::int32_t count);

// The same wait, given up after about `milliseconds`: true when every thread has ended, false
// when some still run. Threads that ended before are waited for again at no cost, so a caller
// may repeat the call until it returns true.
bool waitForAllThreadsFor(const HANDLE* handles, std::int32_t count, DWORD milliseconds);

// Pins the calling thread to one logical processor, numbered among the processors this process
// may run on (0 to processorCount() - 1). Returns the system's number of that processor, the one
// the thread now runs on, or nothing when the system refuses.
//
// Windows takes a 64-bit mask with that one bit set; a number beyond the mask's width is refused
// rather than shifted past it. Elsewhere the number selects the n-th processor of the thread's
// allowed set, so machines with more than 64 processors are served as well.
std::optional<std::uint32_t> pinCurrentThreadToProcessor(std::uint32_t logicalProcessor);

}  // namespace platform
