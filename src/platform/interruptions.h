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

namespace platform {

// Installs the handling described above. The threads that platform::CreateThread makes keep the
// three signals blocked, so that they reach the main thread alone.
void handleInterruptions();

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
