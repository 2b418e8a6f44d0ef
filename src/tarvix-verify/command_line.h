// tarvix-verify's command line: [--json FILE] RESULTS.json [DIRECTORY], or for a stream of
// tarvix-stream [--json FILE] --stream RUN --state WORDS [--bytes N] FILE; --library FILE with
// either; --help, --version.
#pragma once

#include <array>
#include <cstdint>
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
// A file of tarvix-stream's bytes: the run, the start state that tarvix-stream named, the count.
inline constexpr std::string_view streamOption = "--stream";
inline constexpr std::string_view stateOption = "--state";
inline constexpr std::string_view bytesOption = "--bytes";
// A generator of the user's own that the result file names: the library, given again.
inline constexpr std::string_view libraryOption = "--library";
inline constexpr std::array<std::string_view, 8> options = {
    jsonOption,   helpOption,  shortHelpOption, versionOption,
    streamOption, stateOption, bytesOption,     libraryOption};

// What --stream asks for: the file of a stream compared with the stream from its state.
struct StreamRequest {
    // The run as given, in the user's case.
    std::string run;
    // The text of --state as given; the generator decides whether it is one of its states.
    std::string state;
    // The bytes the stream was asked for; none: as many as the file holds.
    std::optional<std::uint64_t> bytes;
    std::string file;
};

struct CommandLine {
    enum class Request { verify, help, version };
    Request request = Request::verify;
    std::string resultsFile;
    // The directory of the call's files: the one given, else the result file's.
    std::string directory = ".";
    std::optional<std::string> jsonFile;
    // Set: a stream file is checked instead of a call's files.
    std::optional<StreamRequest> stream;
    // The files of every --library, in the order given: the only libraries the program loads.
    std::vector<std::string> libraryFiles;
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
