#include "tarvix/command_line/option_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string_view>

#include "platform/command_line_words.h"
#include "tarvix/command_line/help_text.h"
#include "tarvix/command_line/option_codes.h"
#include "tarvix/command_line/option_parser.h"
#include "tarvix/command_line/settings.h"
#include "tarvix/common/program_failures.h"

namespace tarvix {
namespace {

constexpr std::int32_t defaultThreadCount = 1;

// Text without digits reads as 0, so it takes the fallback just as 0 and negative numbers do: "-t
// abc" becomes 1 thread.
std::int32_t atLeastOneOr(std::int32_t value, std::int32_t fallback) {
    return value < 1 ? fallback : value;
}

// Callers rely on this never returning. std::exit runs no destructors of local objects, so nothing
// that must happen at the end may depend on one.
[[noreturn]] void endWith(int exitCode) {
    failIfOutputLost();
    std::fflush(nullptr);
    std::exit(exitCode);
}

// A request for help ends well; a command line that the parser reported as faulty does not,
// although it gets the same help.
[[noreturn]] void showHelp(int exitCode) {
    printBanner();
    printUsage();
    endWith(exitCode);
}

// The file that --json, --csv or --library names. An empty word names none: the parser's line for
// an option without its argument, then the help, as for any faulty command line.
std::string fileNameOption(const char* argument, const char* option) {
    if (argument == nullptr || *argument == '\0') {
        std::fprintf(stderr, "option requires an argument -- %s\n", option);
        showHelp(1);
    }
    const auto name = platform::fileNameArgument(argument);
    if (!name) {
        failWith("FEHLER: Der Dateiname von --" + std::string(option) +
                 " enthält Zeichen, die sich nicht darstellen lassen.");
    }
    return *name;
}

// Whether strtol reads all of the text as one number within the signed 32-bit range, so that
// the value stands as written.
bool isWholeNumber(const char* text) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return *end == '\0' && number >= std::numeric_limits<std::int32_t>::min() &&
           number <= std::numeric_limits<std::int32_t>::max();
}

// The value of -n, -i or -t: the number that its text begins with, or the fallback in place of
// one below 1. A value not taken as written is noted, for --progress to tell.
std::int32_t countOption(Settings& settings, std::string_view option, const char* argument,
                         std::int32_t fallback) {
    const std::int32_t number = optionNumber(argument);
    const std::int32_t used = atLeastOneOr(number, fallback);
    if (used != number || !isWholeNumber(argument)) {
        settings.deviations.replacedValues.push_back(
            {std::string(option), argument != nullptr ? argument : "", used, used != number});
    }
    return used;
}

// Counts beyond the table's room are dropped; only --progress says so.
void addThreadCount(Settings& settings, std::string_view option, const char* argument) {
    if (settings.numThreadCounts >= Settings::maxThreadCounts) {
        ++settings.deviations.droppedThreadCounts;
        return;
    }
    settings.threadCounts[static_cast<std::size_t>(settings.numThreadCounts)] =
        countOption(settings, option, argument, defaultThreadCount);
    ++settings.numThreadCounts;
}

// The names of one --generators list: separated by commas, blanks around each dropped, empty
// items ("mt,,pcg64", a trailing comma) passed over.
void addGeneratorNames(Settings& settings, const char* argument) {
    // Set even when the list yields no name, so that planCall can tell an empty list, which it
    // rejects, from an option that was never given.
    settings.generatorsGiven = true;
    const std::string_view list = argument != nullptr ? argument : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further comma, find gives npos and the minimum ends the item at the list's
        // end; start then passes size() and the loop stops. "mt, pcg64" gives [0, 2) and [3, 9),
        // the second trimmed to "pcg64".
        const std::size_t end = std::min(list.find(',', start), list.size());
        std::string_view item = list.substr(start, end - start);
        const std::size_t first = item.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
            settings.generatorNames.emplace_back(item);
        }
        start = end + 1;
    }
}

}  // namespace

std::int32_t optionNumber(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // Reading stops at the first character that is no digit, so "12x" gives 12. An overflowing
    // number comes back as a limit of long, which the tests below keep in range: 5000000000 ends
    // as 2147483647 with either width.
    const long number = std::strtol(text, nullptr, 10);
    // long is 64 bits wide on Linux and 32 on Windows; the limits make both read alike.
    if (number > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (number < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(number);
}

void applyOption(Settings& settings, std::int32_t result, const char* argument,
                 bool errorsReported) {
    switch (result) {
        case helpLong:
        case helpShort:
            showHelp(0);
        case helpQuestion:
            showHelp(errorsReported ? 1 : 0);
        case noWriteLong:
            settings.writeToFile = false;
            return;
        case noWriteToMemoryLong:
            settings.writeToMemory = false;
            return;
        case noBindToCoreLong:
            settings.bindToCore = false;
            return;
        case iterationsLong:
            settings.iterations =
                countOption(settings, "--iterations", argument, Settings::defaultIterations);
            return;
        case iterationsShort:
            settings.iterations =
                countOption(settings, "-i", argument, Settings::defaultIterations);
            return;
        case threadsLong:
            addThreadCount(settings, "--threads", argument);
            return;
        case threadsShort:
            addThreadCount(settings, "-t", argument);
            return;
        case appendLong:
            settings.append = true;
            return;
        case skipVendorCheckLong:
            settings.vendorCheck = generators::VendorCheck::skipped;
            return;
        case moreGeneratorsLong:
            settings.moreGenerators = true;
            return;
        case jsonLong:
            settings.jsonFile = fileNameOption(argument, "json");
            return;
        case csvLong:
            settings.csvFile = fileNameOption(argument, "csv");
            return;
        case generatorsLong:
            addGeneratorNames(settings, argument);
            return;
        case progressLong:
            settings.progress = true;
            return;
        case detailsLong:
            settings.details = true;
            return;
        case libraryLong:
            settings.libraryFiles.push_back(fileNameOption(argument, "library"));
            return;
        case bufferSizeShort:
            settings.bufferSize = countOption(
                settings, "-n", argument, static_cast<std::int32_t>(Settings::defaultBufferSize));
            return;
        case verboseShort:
            ++settings.verbosity;
            return;
        case versionLong:
            printVersion();
            endWith(0);
        default:
            printUsage();
            endWith(1);
    }
}

Settings readCommandLine(int argc, char** argv) {
    Settings settings;
    OptionScanner scanner;
    for (;;) {
        std::int32_t longIndex = 0;
        const std::int32_t result = scanner.nextOption(argc, argv, &longIndex);
        if (result == noMoreOptions) {
            // The parser has moved the words that are no options behind the options.
            settings.deviations.ignoredWords.assign(argv + scanner.optionIndex, argv + argc);
            return settings;
        }
        applyOption(settings, result, scanner.optionArgument, scanner.optionErrorsReported > 0);
    }
}

}  // namespace tarvix
