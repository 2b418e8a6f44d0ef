#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/interruptions.h"
#include "platform/processor_set.h"

namespace platform {
namespace {

// What a thread handle points to. The thread waits on `resumed` before it runs its routine and
// announces its end through `finished`, so that waiting never needs pthread_join and may be done
// any number of times.
struct ThreadObject {
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable changed;
    bool resumed = false;
    bool finished = false;
};

// The pseudo handles of GetCurrentThread and GetCurrentProcess: distinct addresses that are never
// thread objects and that CloseHandle ignores.
char currentThreadPseudoHandle;
char currentProcessPseudoHandle;

bool isPseudoHandle(HANDLE handle) {
    return handle == &currentThreadPseudoHandle || handle == &currentProcessPseudoHandle;
}

void* threadMain(void* argument) {
    auto* object = static_cast<ThreadObject*>(argument);
    {
        std::unique_lock lock(object->mutex);
        object->changed.wait(lock, [object] { return object->resumed; });
    }
    object->start(object->parameter);
    {
        std::lock_guard lock(object->mutex);
        object->finished = true;
    }
    object->changed.notify_all();
    return nullptr;
}

// Nice values that stand in for the Windows priorities: raised, but within the ordinary
// time-sharing class, so that a busy benchmark thread can never starve the system.
constexpr int highPriorityClassNice = -10;
constexpr int timeCriticalThreadNice = -15;

BOOL setCurrentThreadNice(int nice) {
    const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, threadId, nice) == 0 ? TRUE : FALSE;
}

}  // namespace

HANDLE CreateThread(void* /*securityAttributes*/, std::size_t /*stackSize*/,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId) {
    auto* object = new (std::nothrow) ThreadObject;
    if (object == nullptr) {
        return nullptr;
    }
    object->start = start;
    object->parameter = parameter;
    object->resumed = (creationFlags & CREATE_SUSPENDED) == 0;
    // The new thread starts with every signal blocked that may be blocked, so that signals from
    // outside (an interruption, platform/interruptions.h) always reach the main thread; those of
    // a fault in its own code stay open to their handling there.
    sigset_t all;
    sigset_t callersMask;
    sigfillset(&all);
    letCrashSignalsThrough(all);
    pthread_sigmask(SIG_SETMASK, &all, &callersMask);
    const int created = pthread_create(&object->thread, nullptr, &threadMain, object);
    pthread_sigmask(SIG_SETMASK, &callersMask, nullptr);
    if (created != 0) {
        delete object;
        return nullptr;
    }
    if (threadId != nullptr) {
        *threadId = 0;
    }
    return object;
}

DWORD ResumeThread(HANDLE thread) {
    if (thread == nullptr || isPseudoHandle(thread)) {
        return static_cast<DWORD>(-1);
    }
    auto* object = static_cast<ThreadObject*>(thread);
    DWORD previousSuspendCount = 0;
    {
        std::lock_guard lock(object->mutex);
        previousSuspendCount = object->resumed ? 0 : 1;
        object->resumed = true;
    }
    object->changed.notify_all();
    return previousSuspendCount;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (waitAll == FALSE) {
        return WAIT_FAILED;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (handles[i] == nullptr || isPseudoHandle(handles[i])) {
            return WAIT_FAILED;
        }
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (DWORD i = 0; i < count; ++i) {
        auto* object = static_cast<ThreadObject*>(handles[i]);
        std::unique_lock lock(object->mutex);
        const auto finished = [object] { return object->finished; };
        if (milliseconds == INFINITE) {
            object->changed.wait(lock, finished);
        } else if (!object->changed.wait_until(lock, deadline, finished)) {
            return WAIT_TIMEOUT;
        }
    }
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr) {
        return FALSE;
    }
    if (isPseudoHandle(handle)) {
        return TRUE;
    }
    auto* object = static_cast<ThreadObject*>(handle);
    bool finished = false;
    {
        std::lock_guard lock(object->mutex);
        finished = object->finished;
    }
    if (finished) {
        pthread_join(object->thread, nullptr);
        delete object;
    } else {
        // As on Windows, closing the handle of a thread that has not ended leaves the thread
        // alone; it keeps its object for as long as it lives.
        pthread_detach(object->thread);
    }
    return TRUE;
}

HANDLE GetCurrentThread() {
    return &currentThreadPseudoHandle;
}

HANDLE GetCurrentProcess() {
    return &currentProcessPseudoHandle;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    if (process != GetCurrentProcess() || priorityClass != HIGH_PRIORITY_CLASS) {
        return FALSE;
    }
    // Threads created later inherit the calling thread's nice value, as Windows threads inherit
    // the process's priority class.
    return setCurrentThreadNice(highPriorityClassNice);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread != GetCurrentThread() || priority != THREAD_PRIORITY_TIME_CRITICAL) {
        return FALSE;
    }
    return setCurrentThreadNice(timeCriticalThreadNice);
}

std::optional<std::uint32_t> pinCurrentThreadToProcessor(std::uint32_t logicalProcessor) {
    ProcessorSet allowed;
    if (!allowed.readCallingThreadsAffinity()) {
        return std::nullopt;
    }
    const int processor = allowed.nthProcessor(logicalProcessor);
    if (processor < 0) {
        return std::nullopt;
    }
    ProcessorSet pinned;
    pinned.keepOnly(processor);
    if (!pinned.applyToCallingThread()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(processor);
}

}  // namespace platform
