// The wide-character entry point of a console program.
//
// A program that defines wmain links src/platform/wide_entry.cpp as well. On Windows the run time
// calls wmain itself. Elsewhere that file supplies main, which hands the command line on to wmain
// as wide strings and returns its exit code.
#pragma once

int wmain(int argc, wchar_t* argv[]);
