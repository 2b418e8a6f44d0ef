// What the process arranges at its start so that a failed write shows as a failed write.
#pragma once

namespace platform {

// A write into a pipe whose reader has gone, or beyond the file size limit, would end the
// process with a signal (SIGPIPE, SIGXFSZ) before the program could say anything; ignored, the
// write fails with an error code instead, which the program reports. Nothing to do on Windows.
void ignoreWriteSignals();

// A standard stream that was closed when the program started leaves its descriptor free, and
// the next file opened would take it: the program's console output would land in that file.
// Each closed one of descriptors 0, 1 and 2 gets a descriptor that is open for reading only,
// so that writes to it fail and are reported, and no file takes its place. Nothing to do on
// Windows, where files never take a standard handle's place.
void occupyClosedStandardStreams();

}  // namespace platform
