#include "platform/interruptions.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>

#include "platform/output_file.h"

namespace platform {
namespace {
constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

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

void endProgramOn(int signal) {
    struct sigaction action {};
    action.sa_handler = &endInterruptedProgram;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &action, nullptr);
}
}  // namespace

void handleInterruptions() {
    for (const int signal : interruptions) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        endProgramOn(signal);
    }
}

// Whatever the caller left them at: an ignored fault would let the faulting code run on into
// what it never computed (and the kernel does not ignore one anyway). Raised once more on the
// handler's way out, the signal ends the process by its default action.
void handleCrashes() {
    for (const int signal : crashes) {
        endProgramOn(signal);
    }
}

void letCrashSignalsThrough(sigset_t& mask) {
    for (const int signal : crashes) {
        sigdelset(&mask, signal);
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
