#include "platform/interruptions.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>

#include "platform/output_file.h"

namespace platform {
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
    removeUnusedCreatedFiles();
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

}  // namespace platform
