#include "tarvix-stream/stream_program.h"

#include <algorithm>
#include <optional>
#include <span>

#include "generators/generator_failure.h"
#include "platform/console.h"
#include "tarvix-stream/catalogue_sources.h"
#include "tarvix-stream/command_line.h"
#include "tarvix-stream/library_source.h"
#include "tarvix-stream/stream_writer.h"
#include "tarvix/common/state_words.h"
#include "tarvix/common/version.h"
#include "tarvix/plan/run_table.h"
#include "tarvix/plan/stuck_instruction_guard.h"

namespace stream {
namespace {

constexpr int failed = 1;
constexpr int wrongCommandLine = 2;

// A refusal or failure that ends the program: its German line.
struct Stop {
    std::string line;
};

// A name from the command line as the line that refuses it shows it: nothing but printable ASCII,
// so that no name can end the line or change the terminal.
std::string shown(std::string_view name) {
    std::string text(name);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '?');
    return text;
}

// The runs whose streams can be repeated from their state, for the line that refuses a state.
std::string runsWithStates() {
    std::string names;
    for (const tarvix::RunRow& row : tarvix::runTable()) {
        if (row.recordsItsState()) {
            names += names.empty() ? "" : ", ";
            names += row.name;
        }
    }
    return names;
}

const tarvix::RunRow& runNamed(const std::string& name) {
    const tarvix::RunRow* row = tarvix::rowNamed(name);
    if (row == nullptr) {
        throw Stop{"FEHLER: Unbekannter Lauf \"" + shown(name) +
                   "\". Gültige Namen: " + tarvix::runNames() + "."};
    }
    return *row;
}

// The run takes place under the rules of tarvix's runs: built, and its instruction usable on this
// processor under the vendor rule; with the rule skipped, the random-number instruction is first
// looked at for a stuck value.
void refuseUnlessItRunsHere(const tarvix::RunRow& row, generators::VendorCheck check) {
    tarvix::RunConditions conditions = tarvix::conditionsOnThisProcessor(check, true);
    conditions.selection = std::vector<const tarvix::RunRow*>{&row};
    if (tarvix::runsTakingPlace(conditions).empty()) {
        const tarvix::LeftOutRun run{&row, tarvix::instructionReported(row.instruction)};
        throw Stop{"FEHLER: Der Lauf " + std::string(row.name) +
                   " findet hier nicht statt: " + tarvix::whyLeftOut(run, "tarvix-stream")};
    }
    if (check == generators::VendorCheck::skipped &&
        row.instruction == generators::Instruction::hardwareRandom) {
        tarvix::refuseStuckInstruction();
    }
}

Stop stateRefused(const tarvix::RunRow& row) {
    if (!row.recordsItsState()) {
        return Stop{"FEHLER: " + std::string(row.label) +
                    " zeichnet keinen Zustand auf; --state gilt nur für " + runsWithStates() + "."};
    }
    return Stop{tarvix::stateRefusalLine(row.label, row.recordedStateWords)};
}

std::unique_ptr<ByteSource> sourceOf(const tarvix::RunRow& row,
                                     const std::optional<std::string>& stateText) {
    const auto made = [&](std::optional<std::span<const std::uint64_t>> state) {
        return row.library != nullptr ? librarySource(*row.library, state)
                                      : catalogueSource(row, state);
    };
    std::optional<std::vector<std::uint64_t>> state;
    if (stateText) {
        state = tarvix::stateOf(*stateText);
        if (!state || !row.recordsItsState()) {
            throw stateRefused(row);
        }
    }
    try {
        return state ? made(std::span<const std::uint64_t>(*state)) : made(std::nullopt);
    } catch (const StateRefused&) {
        throw stateRefused(row);
    }
}

// The line on standard error before the first byte: how to make the stream again, or why it
// cannot be made again.
std::string startLine(const tarvix::RunRow& row, const StartState& start) {
    switch (start.kind) {
        case StartState::Kind::recorded:
            return "Startzustand: --state " + tarvix::stateText(start.words);
        case StartState::Kind::constant:
            return "Hinweis: " + std::string(row.label) +
                   " liefert nur Nullbytes; jeder Strom ist derselbe.";
        case StartState::Kind::unrecorded:
            break;
    }
    return "Hinweis: " + std::string(row.label) +
           " zeichnet keinen Zustand auf; dieser Strom lässt sich nicht wiederholen.";
}

// The generator of the library of --library, loaded, checked and tried, as the run that tarvix
// makes of it.
struct LibraryRun {
    std::unique_ptr<const generators::GeneratorLibrary> library;
    tarvix::RunRow row;
};

LibraryRun libraryRunOf(const std::string& file) {
    try {
        LibraryRun run{generators::GeneratorLibrary::load(file), {}};
        run.row = tarvix::libraryRow(*run.library);
        return run;
    } catch (const generators::LibraryRefused& refused) {
        throw Stop{refused.what()};
    }
}

int stream(const CommandLine& line, const StreamOutput& output, std::ostream& err) {
    std::optional<LibraryRun> libraryRun;
    if (line.library) {
        libraryRun = libraryRunOf(*line.library);
    }
    const tarvix::RunRow& row = libraryRun ? libraryRun->row : runNamed(line.run);
    if (!libraryRun) {
        refuseUnlessItRunsHere(row, line.skipVendorCheck ? generators::VendorCheck::skipped
                                                         : generators::VendorCheck::required);
    }
    if (output.terminal) {
        throw Stop{
            "FEHLER: Die Standardausgabe ist ein Terminal; tarvix-stream schreibt seine "
            "Rohdaten nur in eine Datei oder eine Pipe."};
    }
    try {
        const std::unique_ptr<ByteSource> source = sourceOf(row, line.state);
        platform::printLine(err, startLine(row, source->startState()));
        writeStream(*source, output.file, line.bytes);
    } catch (const generators::GeneratorSourceFailure& failure) {
        throw Stop{failure.what()};
    } catch (const WriteRefused& refused) {
        throw Stop{"FEHLER: Schreiben in die Standardausgabe fehlgeschlagen: " +
                   std::string(refused.what()) + "."};
    }
    return 0;
}

}  // namespace

int runStream(const std::vector<std::string>& arguments, const StreamOutput& output,
              std::ostream& err) {
    const auto read = readCommandLine(arguments);
    if (const auto* error = std::get_if<CommandLineError>(&read)) {
        err << "tarvix-stream: " << error->message << '\n'
            << platform::consoleText(usageText()) << std::flush;
        return wrongCommandLine;
    }
    const CommandLine& line = std::get<CommandLine>(read);
    switch (line.request) {
        case CommandLine::Request::help:
            err << platform::consoleText(helpText()) << std::flush;
            return 0;
        case CommandLine::Request::version:
            platform::printLine(err, "tarvix-stream " + std::string(tarvix::projectVersion));
            return 0;
        case CommandLine::Request::stream:
            break;
    }
    try {
        return stream(line, output, err);
    } catch (const Stop& stop) {
        platform::printLine(err, stop.line);
        return failed;
    }
}

}  // namespace stream
