// tarvix-stream from its command line to its exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_writes.h"

namespace stream {

// Where the stream's bytes go.
struct StreamOutput {
    platform::SystemFile file{};
    // A terminal is refused: raw bytes would only scramble it.
    bool terminal = false;
};

// 0: the count is reached or the reader has gone; 1: a refusal or a failure, with its German line
// on `err`; 2: the command line asks for nothing the program does. Every text goes to `err`, the
// help and the version too: `output` gets the stream's bytes and nothing else.
int runStream(const std::vector<std::string>& arguments, const StreamOutput& output,
              std::ostream& err);

}  // namespace stream
