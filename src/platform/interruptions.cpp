#include "platform/interruptions.h"

#include "platform/output_file.h"

#ifdef _WIN32
#include <mutex>

#include "platform/windows_names.h"
#else
#include <pthread.h>

#include <cerrno>
#include <csignal>
#endif

namespace platform {

#ifdef _WIN32

namespace {
std::mutex updateUnderWay;

// The system calls it on a thread of its own. It never gives the update back: the process ends.
BOOL WINAPI endInterruptedProgram(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    updateUnderWay.lock();
    removeFilesNotYetWritten();
    // What the system's own handling of these events does.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
}  // namespace

void handleInterruptions() {
    SetConsoleCtrlHandler(&endInterruptedProgram, TRUE);
}

DeferredInterruptions::DeferredInterruptions() {
    updateUnderWay.lock();
}

DeferredInterruptions::~DeferredInterruptions() {
    updateUnderWay.unlock();
}

#else

namespace {
constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptionSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : interruptions) {
        sigaddset(&set, signal);
    }
    return set;
}

// Installed with SA_RESETHAND and SA_NODEFER: on entry the signal's action is the default again
// and the signal is not blocked, so raising it once more ends the process by it. Only calls that
// are safe in a signal handler.
void endInterruptedProgram(int signal) {
    const int interruptedErrno = errno;
    removeFilesNotYetWritten();
    raise(signal);
    errno = interruptedErrno;
}

// The main thread's signal mask before the outermost DeferredInterruptions.
sigset_t maskBeforeDeferral;
int deferrals = 0;
}  // namespace

void handleInterruptions() {
    for (const int signal : interruptions) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = &endInterruptedProgram;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &action, nullptr);
    }
}

DeferredInterruptions::DeferredInterruptions() {
    if (deferrals++ == 0) {
        const sigset_t set = interruptionSet();
        pthread_sigmask(SIG_BLOCK, &set, &maskBeforeDeferral);
    }
}

DeferredInterruptions::~DeferredInterruptions() {
    if (--deferrals == 0) {
        pthread_sigmask(SIG_SETMASK, &maskBeforeDeferral, nullptr);
    }
}

#endif

}  // namespace platform
