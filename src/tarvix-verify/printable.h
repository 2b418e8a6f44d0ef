// Names from a result file or a command line as the console shows them. A name may hold any
// character a JSON string can (a newline, an escape sequence that moves the cursor or recolours the
// terminal), and printed raw it could end a line and forge the next one: every control character
// (C0, DEL, the C1 controls, the line and paragraph separators) is shown as \xNN, one per byte,
// and the backslash as \x5C, so that what is shown stands for one name alone. Bytes that are no
// UTF-8 are shown as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace verify {

std::string printable(std::string_view name);

}  // namespace verify
