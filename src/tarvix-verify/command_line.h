// tarvix-verify's command line: [--json FILE] RESULTS.json [DIRECTORY], --help, --version.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace verify {

// Every option the program takes; --json also as --json=FILE.
inline constexpr std::string_view jsonOption = "--json";
inline constexpr std::string_view helpOption = "--help";
inline constexpr std::string_view shortHelpOption = "-h";
inline constexpr std::string_view versionOption = "--version";
inline constexpr std::array<std::string_view, 4> options = {jsonOption, helpOption, shortHelpOption,
                                                            versionOption};

struct CommandLine {
    enum class Request { verify, help, version };
    Request request = Request::verify;
    std::string resultsFile;
    // The directory of the call's files: the one given, else the result file's.
    std::string directory = ".";
    std::optional<std::string> jsonFile;
};

// A command line that asks for nothing the program does, with the parser's English line.
struct CommandLineError {
    std::string message;
};

// The request in `arguments` (without the program's name), or the error.
std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments);

// The German help text.
std::string helpText();

}  // namespace verify
