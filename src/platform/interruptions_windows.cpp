#include "platform/interruptions.h"

#include <mutex>

#include "platform/output_file.h"
#include "platform/windows_names.h"

namespace platform {
namespace {
std::mutex updateUnderWay;
// Scopes nest on the main thread; the outermost holds the lock.
int deferrals = 0;

// The system calls it on a thread of its own. It never gives the update back: the process ends.
BOOL WINAPI endInterruptedProgram(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    updateUnderWay.lock();
    removeUnusedCreatedFiles();
    // What the system's own handling of these events does.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// Called by the system on the faulting thread, for an exception that no handler took. It takes
// no lock: the fault may have come while this thread held it.
LONG WINAPI endCrashedProgram(EXCEPTION_POINTERS* exception) {
    removeUnusedCreatedFiles();
    // The exit code that the system's own end of the process gives; ended here, Wine and Windows
    // start no debugger on the way.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}
}  // namespace

void handleInterruptions() {
    SetConsoleCtrlHandler(&endInterruptedProgram, TRUE);
}

void handleCrashes() {
    SetUnhandledExceptionFilter(&endCrashedProgram);
}

DeferredInterruptions::DeferredInterruptions() {
    if (deferrals++ == 0) {
        updateUnderWay.lock();
    }
}

DeferredInterruptions::~DeferredInterruptions() {
    if (--deferrals == 0) {
        updateUnderWay.unlock();
    }
}

}  // namespace platform
