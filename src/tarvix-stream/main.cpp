// tarvix-stream: a generator's raw bytes on standard output, for the test batteries.
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_writes.h"
#include "platform/narrow_entry.h"
#include "platform/process_setup.h"
#include "tarvix-stream/stream_program.h"

int narrowMain(int argc, char** argv) {
    // A closed standard output must fail as a write, and a reader that has gone must show as one
    // (EPIPE), not end the program by a signal before its exit code says so.
    platform::occupyClosedStandardStreams();
    platform::ignoreWriteSignals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return stream::runStream(
        arguments,
        {platform::standardOutputHandle(), platform::isTerminal(platform::ConsoleStream::output)},
        std::cerr);
}
