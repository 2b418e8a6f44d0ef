// tarvix-stream's command line: RUN [--bytes N] [--state WORDS] [--skip-vendor-check], or
// --library FILE in place of RUN; --help, --version. Every option with a value also as
// --option=VALUE.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace stream {

// Every option the program takes; --bytes, --state and --library also as --option=VALUE.
inline constexpr std::string_view bytesOption = "--bytes";
inline constexpr std::string_view stateOption = "--state";
inline constexpr std::string_view libraryOption = "--library";
inline constexpr std::string_view skipVendorCheckOption = "--skip-vendor-check";
inline constexpr std::string_view helpOption = "--help";
inline constexpr std::string_view shortHelpOption = "-h";
inline constexpr std::string_view versionOption = "--version";
inline constexpr auto options =
    std::to_array({bytesOption, stateOption, libraryOption, skipVendorCheckOption, helpOption,
                   shortHelpOption, versionOption});

struct CommandLine {
    enum class Request { stream, help, version };
    Request request = Request::stream;
    // The run as given: its case is the user's.
    std::string run;
    // None: until the reader closes the pipe.
    std::optional<std::uint64_t> bytes;
    // The text of --state as given; the generator decides whether it is one of its states.
    std::optional<std::string> state;
    bool skipVendorCheck = false;
    // The library of --library, whose generator is streamed instead of a run's; then no run.
    std::optional<std::string> library;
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

// The usage lines that follow a command-line error.
std::string usageText();

}  // namespace stream
