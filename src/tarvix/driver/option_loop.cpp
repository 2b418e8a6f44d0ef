#include "tarvix/driver/option_loop.h"

namespace tarvix {

// The command line is not read yet: every setting keeps its initial value.
void readCommandLine(int /*argc*/, char** /*argv*/) {}

}  // namespace tarvix
