#pragma once

#include <string>
#include <vector>

#include "tarvix/command_line/settings.h"
#include "tarvix/plan/call_plan.h"

namespace tarvix {

// The plan of the call that `settings` describe: the thread counts in use (the single count 1
// when none was given), the buffer size in bytes, no files without memory to write them from,
// the runs that take place on this processor in order, followed by those of the generators of
// the user's own, whose libraries it loads and tries, and the result files. `commandLine` is
// the words as given, the program name first.
CallPlan planCall(const Settings& settings, const std::vector<std::string>& commandLine);

}  // namespace tarvix
