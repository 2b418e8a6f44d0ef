// Interruptions of the program from outside: SIGINT, SIGTERM and SIGHUP on Linux; Ctrl-C,
// Ctrl-Break and closing the console on Windows.
//
// They end the program at once, as they always did: by the signal's default action, so that a
// shell or a caller sees the program end by that signal, and on Windows with the exit code of the
// system's own handling. Two things happen first: the files that the program created and has not
// used yet are removed (removeUnusedCreatedFiles in output_file.h), and an update that a
// DeferredInterruptions guards is finished, so that no file is left half replaced. A signal that
// was ignored when the program started stays ignored.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

// Installs the handling described above. The threads that platform::CreateThread makes keep the
// three signals blocked, so that they reach the main thread alone.
void handleInterruptions();

// Gives a fault of the code that the program runs the same end as an interruption: the files
// that the program created and has not used are removed, then the process ends by the fault's
// signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), on Windows with the code of the unhandled
// exception, as the system's own handling ends it. No update waits: the thread that faulted
// cannot go on, and a replaced file holds its old content or its new one either way. For the
// calls that run a library's code (a generator of the user's own), whose faults would otherwise
// leave the files that the call made and never used.
void handleCrashes();

#ifndef _WIN32
// Takes the signals of a fault out of `mask`: a thread that blocks one still gets it from a fault
// of its own code, but by the signal's default action, past the handling above.
void letCrashSignalsThrough(sigset_t& mask);
#endif

// While one lives, an interruption waits; one that came meanwhile takes effect when the
// outermost of them ends. Used on the main thread, around work that must not be cut short.
class DeferredInterruptions {
  public:
    DeferredInterruptions();
    ~DeferredInterruptions();
    DeferredInterruptions(const DeferredInterruptions&) = delete;
    DeferredInterruptions& operator=(const DeferredInterruptions&) = delete;
};

}  // namespace platform
