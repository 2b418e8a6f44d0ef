// Running the real programs from tests: a fresh temporary directory per test and a child process
// whose standard output and error are captured as bytes.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;  // the exit status, or 128 + signal number when a signal ended the child
    std::string standardOutput;
    std::string standardError;
};

struct ProcessOptions {
    std::filesystem::path workingDirectory;
    // Variables to set (a value) or to remove (std::nullopt) in the child's environment.
    std::map<std::string, std::optional<std::string>> environment;
    // Run through "/bin/sh -c" with this prefix before the program, e.g. "ulimit -v 100000;".
    std::string shellPrefix;
};

// Options that only set the working directory.
inline ProcessOptions inDirectory(const std::filesystem::path& directory) {
    ProcessOptions options;
    options.workingDirectory = directory;
    return options;
}

ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// The same with standard output and error on one pseudo-terminal of `columns` columns that passes
// every byte as it is (raw mode): standardOutput holds what the terminal received from both, in
// the order written; standardError stays empty. The shell prefix is not supported.
ProcessResult runOnTerminal(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments,
                            const ProcessOptions& options, int columns);

// A directory of its own under the system's temporary directory, removed with the object.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// How many entries `directory` holds.
inline std::size_t entriesIn(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                  std::filesystem::directory_iterator()));
}

// The text's lines without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Removes every backspace together with the character it erases, as a console shows the text.
std::string asShownOnConsole(const std::string& bytes);

// The output of a GoogleTest program that a test ran as its child, both streams, as that test's
// failure message shows it: ctest takes a test whose output holds GoogleTest's skip marker for a
// skipped one, and the child's skipped cases would make the failing test read as skipped. The
// child's markers therefore show as "[  skipped ]".
std::string childTestReport(const ProcessResult& child);

}  // namespace testsupport
