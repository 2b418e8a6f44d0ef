/*
 * Runs narrowMain on the words that adoptWideCommandLine returns.
 */
#include "platform/narrow_entry.h"

#include "platform/command_line_words.h"

int wmain(int argc, wchar_t* argv[]) {
    return narrowMain(argc, platform::adoptWideCommandLine(argc, argv));
}
