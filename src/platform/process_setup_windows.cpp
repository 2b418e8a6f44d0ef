#include "platform/process_setup.h"

namespace platform {

// Windows has neither signal: a failed write returns its error code.
void ignoreWriteSignals() {}

// Windows never gives a standard handle's place to a file that the program opens.
void occupyClosedStandardStreams() {}

}  // namespace platform
