// The entry point of a console program that reads its command line as bytes.
//
// Such a program defines narrowMain and links tarvix_narrow_entry, which supplies the system's
// entry point: on Windows wmain (narrow_entry_windows.cpp), which keeps the wide words for file
// names and hands the program the words in the ANSI code page (command_line_words.h); elsewhere
// main (narrow_entry_posix.cpp), which hands the words on as they are. It returns narrowMain's
// exit code.
#pragma once

int narrowMain(int argc, char* argv[]);
