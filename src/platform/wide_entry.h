// The wide-character entry point of a console program.
//
// A program that defines wmain links tarvix_wide_entry as well. On Windows the run time calls
// wmain itself. Elsewhere its wide_entry_posix.cpp supplies main, which hands the command line on
// to wmain as wide strings and returns its exit code.
#pragma once

int wmain(int argc, wchar_t* argv[]);
