/*
 * Takes the argument's bytes unchanged as the file name, never returning none.
 */
#include "platform/command_line_words.h"

namespace platform {

std::optional<std::string> fileNameArgument(const char* argument) {
    return std::string(argument);
}

}  // namespace platform
