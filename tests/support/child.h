// Runs a piece of the program in a forked child with its standard output and error captured, so
// that a test can compare the bytes that the program writes and see it end the process.
#pragma once

#include <functional>

#include "support/process.h"

namespace testsupport {

// The child runs `body` and then exits with 0 after flushing its streams; `body` may end the
// process itself. Call it only while the test process has a single thread.
ProcessResult runInChild(const std::function<void()>& body);

}  // namespace testsupport
