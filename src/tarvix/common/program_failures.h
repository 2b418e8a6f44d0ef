// The ways the program ends when it cannot go on: each prints one German line on standard error
// and ends the process with exit code 1. The runs, the result files and the driver all end this
// way, so the lines are written here once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_file.h"

namespace tarvix {

// Prints `line` (UTF-8) on standard error and ends the process with exit code 1, after removing
// the files that the program created and has not written yet (platform/output_file.h).
[[noreturn]] void failWith(const std::string& line);
// The same with several lines, one after the other.
[[noreturn]] void failWith(const std::vector<std::string>& lines);

[[noreturn]] void failOpening(std::string_view fileName);
// Another program holds the file's lock; nothing of the file has been changed.
[[noreturn]] void failLockedByAnother(std::string_view fileName);
[[noreturn]] void failWriting(std::string_view fileName);
// The name is a symbolic link that the program does not follow (platform/output_file.h).
[[noreturn]] void failUntrustedLink(std::string_view fileName);
// Two of the call's names lead to one file; each as the user knows it ("--json r.json").
[[noreturn]] void failSameFile(std::string_view first, std::string_view second);
enum class StandardStream { input, output, error };
// A file of the call is the file that a standard stream reads or writes.
[[noreturn]] void failStandardStream(std::string_view file, StandardStream stream);
// The file's name no longer leads to the file the program writes: another program has removed it
// or given it to a file of its own.
[[noreturn]] void failNameLost(std::string_view fileName);
// The files on one file system need more than it has free; `file` is one of them.
[[noreturn]] void failBeyondFreeSpace(std::string_view file, std::uint64_t neededBytes,
                                      std::uint64_t freeBytes);
[[noreturn]] void failAllocatingRecords(std::int32_t threadCount);
[[noreturn]] void failAllocatingBuffer(std::int32_t threadIndex, std::int64_t bufferSize);
[[noreturn]] void failCreatingThread(std::int32_t threadIndex);
// --generators named `name`, which is no run; `validNames` lists those that are.
[[noreturn]] void failUnknownRunName(std::string_view name, std::string_view validNames);
// --generators named no run at all.
[[noreturn]] void failNoRunNamed(std::string_view validNames);

// Ends the program with the line that says why `file` could not be opened, when it could not.
void failUnlessOpened(platform::OutputFile::OpenResult result, std::string_view fileName);

// Ends the program when anything written to standard output so far has been lost (a full
// disk, a closed stream): the results would be gone without a word.
void failIfOutputLost();

// `bytes` in whole MByte, truncated.
std::string megabytes(std::int64_t bytes);

}  // namespace tarvix
