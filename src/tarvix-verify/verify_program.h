// tarvix-verify from its command line to its exit code, writing to the streams it is given.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace verify {

// 0: every file passed; 1: a file failed, or could not be checked, or an output could not be
// written; 2: the command line asks for nothing the program does. `progress`: `err` is a
// terminal, on which a long skip shows how far it has come.
int runVerify(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool progress = false);

}  // namespace verify
