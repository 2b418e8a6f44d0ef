/*
 * Passes the process's arguments to narrowMain, through adoptWideCommandLine first where they
 * arrive as wide text.
 */
#include "platform/narrow_entry.h"

#ifdef _WIN32

#include "platform/command_line_words.h"

int wmain(int argc, wchar_t* argv[]) {
    return narrowMain(argc, platform::adoptWideCommandLine(argc, argv));
}

#else

int main(int argc, char* argv[]) {
    return narrowMain(argc, argv);
}

#endif
