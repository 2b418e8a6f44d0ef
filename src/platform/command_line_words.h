// The command line's words as tarvix reads them, and the file names among them.
//
// The program reads its words as bytes, and on Linux they are exactly the bytes given. On Windows
// the run time would derive them from the wide command line through the ANSI code page, whose
// lossy conversion turns characters that the code page lacks into look-alikes: "ł" becomes "l",
// and a full-width solidus or a division slash becomes "/", so that a file name would lead to
// another file, even into another directory. There the program's entry point
// (narrow_entry.h) keeps the wide words and hands the program the same words in the ANSI code
// page, so that everything that it prints of them stays as it was, while file names are taken
// from the wide words.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Windows: keeps the wide words of the command line and returns them in the ANSI code page, as
// the run time hands them to main, with a null entry after the last. Used by the entry point.
char** adoptWideCommandLine(int argc, wchar_t** argv);

// The file name that `argument` gives, in UTF-8: `argument` points into one of the words that
// the entry point handed over, at its start or behind "--option=". On Linux the bytes as they
// are; on Windows the wide word's own characters. None when the name has no UTF-8 form (on
// Windows a word with an unpaired surrogate). Words that did not come from the entry point are
// taken as ANSI text.
std::optional<std::string> fileNameArgument(const char* argument);

}  // namespace platform
