/*
 * Takes a check from the command line to the exit code. runVerify answers help and version itself
 * and hands the rest to verifyStream, for one stream, or verifyCall, for a recorded call. Both
 * build a list of FilePlans, which checkFiles turns into console lines and entries of Findings;
 * the JSON file and the exit code come from those findings. A failure that ends the program is
 * thrown as Stop and caught in runVerify alone. The plans must be complete before the JSON file is
 * opened, because refuseToOverwrite compares its path with theirs.
 */
#include "tarvix-verify/verify_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "generators/catalogue.h"
#include "generators/generator_failure.h"
#include "generators/generator_library.h"
#include "platform/input_file.h"
#include "tarvix-verify/call_record.h"
#include "tarvix-verify/command_line.h"
#include "tarvix-verify/expected_stream.h"
#include "tarvix-verify/file_check.h"
#include "tarvix-verify/printable.h"
#include "tarvix-verify/report.h"
#include "tarvix-verify/version.h"
#include "tarvix/common/state_words.h"

namespace verify {
namespace {

namespace fs = std::filesystem;

constexpr int failed = 1;
constexpr int wrongCommandLine = 2;

// A failure that ends the program: its German line.
struct Stop {
    // Without a line end, which runVerify adds when it prints it.
    std::string line;
};

// A result file of tarvix is far smaller; a device that never ends is refused at this size.
constexpr std::size_t largestResultsFile = std::size_t{256} << 20;

// The result file's text. Opened without blocking, so that a FIFO without a writer ends the
// reading at once, then read as the file goes: a pipe whose writer is there is waited for.
std::string readResults(const std::string& name) {
    // Adds the file's name and the closing full stop, so a reason is passed without either.
    const auto failure = [&](const std::string& reason) {
        return Stop{"FEHLER: Lesen von " + printable(name) + " fehlgeschlagen: " + reason + "."};
    };
    platform::InputFile file;
    if (const auto refused = file.open(name)) {
        throw failure(*refused);
    }
    if (const auto refused = file.waitForBytes()) {
        throw failure(*refused);
    }
    std::string text;
    std::vector<char> piece(65536);
    // The size is tested before each read, so the text can pass the limit by up to one piece
    // before it is refused. A text of exactly 256 MiB is still accepted: one more read finds its
    // end.
    while (text.size() <= largestResultsFile) {
        const platform::ReadResult read = file.readNext(piece);
        // Looked at before the byte count, so that a failed read is not taken for the end of the
        // file.
        if (!read.failure.empty()) {
            throw failure(read.failure);
        }
        if (read.bytes == 0) {
            return text;
        }
        text.append(piece.data(), read.bytes);
    }
    throw Stop{"FEHLER: " + printable(name) + " ist länger als " +
               std::to_string(largestResultsFile) +
               " Bytes (256 MiB) und damit keine Ergebnisdatei von tarvix."};
}

bool sameFile(const fs::path& a, const fs::path& b) {
    // With an error_code the comparison does not throw but returns false on an error, so a JSON
    // file that does not exist yet counts as a different file. Files are compared by identity, not
    // by spelling: a link to the same file is recognised too.
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// The findings may not take the place of what they are about.
void refuseToOverwrite(const std::string& jsonFile, const std::optional<std::string>& resultsFile,
                       const std::string& directory, const std::vector<FilePlan>& plans) {
    if (resultsFile && sameFile(jsonFile, *resultsFile)) {
        throw Stop{"FEHLER: --json " + printable(jsonFile) + " ist die Ergebnisdatei " +
                   printable(*resultsFile) + " selbst."};
    }
    // This has to run before writeFindings, whose fopen with "wb" empties an existing file at
    // once.
    for (const FilePlan& plan : plans) {
        if (sameFile(jsonFile, fs::path(directory) / plan.name)) {
            throw Stop{"FEHLER: --json " + printable(jsonFile) + " ist " + printable(plan.name) +
                       ", eine der geprüften Dateien."};
        }
    }
}

void writeFindings(const std::string& jsonFile, const Findings& findings) {
    // Built before the file is opened, so that an exception here leaves an existing file as it
    // was.
    const std::string text = findingsDocument(findings).text();
    if (std::FILE* file = std::fopen(jsonFile.c_str(), "wb")) {
        const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose may change errno, so the reason of a short write is saved first and put back
        // below. When only fclose fails, its own reason stands. Both must succeed, as buffered
        // bytes may reach the file only at fclose.
        const int reason = errno;
        if (std::fclose(file) == 0 && whole) {
            return;
        }
        if (!whole) {
            errno = reason;
        }
    }
    throw Stop{"FEHLER: Schreiben von " + printable(jsonFile) +
               " fehlgeschlagen: " + std::strerror(errno) + "."};
}

// Each planned file checked in turn: its line on `out`, or why it could not be checked on `err`.
void checkFiles(Findings& findings, const std::vector<FilePlan>& plans, std::ostream& out,
                std::ostream& err, bool progress) {
    CallCheck call(findings.directory, err, progress);
    for (const FilePlan& plan : plans) {
        try {
            FileReport report = call.check(plan);
            // Printed before the report is moved into the findings, and flushed so that the line
            // appears as soon as its file is done.
            out << consoleLine(report) << '\n' << std::flush;
            findings.files.push_back({plan.name, std::move(report)});
        } catch (const FileError& error) {
            // A FileError costs only this file: its text takes the place of the report in the
            // findings and the loop goes on. Other exceptions leave the loop.
            err << error.what() << '\n' << std::flush;
            findings.files.push_back({plan.name, std::string(error.what())});
        }
    }
}

using LoadedLibraries = std::vector<std::unique_ptr<const generators::GeneratorLibrary>>;

// The libraries of `files`, each loaded only once its bytes proved it one that the result file
// names, by its SHA-256, and whose generator has the name recorded with that hash.
LoadedLibraries librariesOfTheCall(const std::vector<std::string>& files,
                                   const std::vector<RecordedLibrary>& recorded,
                                   const std::string& resultsFile) {
    LoadedLibraries libraries;
    for (const std::string& file : files) {
        const auto withHash = [&](const std::string& sha256) {
            return std::ranges::find(recorded, sha256, &RecordedLibrary::sha256);
        };
        try {
            libraries.push_back(
                generators::GeneratorLibrary::load(file, [&](const std::string& sha256) {
                    // The callback decides by the hash alone: returning lets the loading go on,
                    // throwing LibraryRefused stops it. The catch below turns the refusal into a
                    // Stop.
                    if (withHash(sha256) == recorded.end()) {
                        throw generators::LibraryRefused(
                            "FEHLER: Die Bibliothek " + printable(file) +
                            " wird nicht geladen: " + printable(resultsFile) +
                            " nennt keine Bibliothek mit ihrem SHA-256 " + sha256 + ".");
                    }
                }));
        } catch (const generators::LibraryRefused& refused) {
            throw Stop{refused.what()};
        }
        const std::string_view name = libraries.back()->entry().name;
        // Hash and name must match within one record. A record with the right hash and another
        // with the right name are not enough, since the result file would then tie this hash to a
        // different generator.
        const bool named = std::ranges::any_of(recorded, [&](const RecordedLibrary& library) {
            return library.sha256 == libraries.back()->sha256() && library.generator == name;
        });
        if (!named) {
            throw Stop{"FEHLER: " + libraries.back()->generatorDescription() +
                       " ist nicht der Generator, den " + printable(resultsFile) +
                       " mit ihrem SHA-256 nennt."};
        }
    }
    return libraries;
}

// The result owns nothing; its pointers are in the order of the libraries.
std::vector<const generators::CatalogueEntry*> entriesOf(const LoadedLibraries& libraries) {
    std::vector<const generators::CatalogueEntry*> entries;
    for (const auto& library : libraries) {
        entries.push_back(&library->entry());
    }
    return entries;
}

int verifyCall(const CommandLine& line, std::ostream& out, std::ostream& err, bool progress) {
    CallRecord record;
    std::vector<FilePlan> plans;
    // Declared outside the try block so that the libraries stay loaded through checkFiles, whose
    // plans can refer to their generators.
    LoadedLibraries libraries;
    try {
        const std::string text = readResults(line.resultsFile);
        // The libraries come before the record because readCallRecord needs their entries. They
        // are checked against the same text that the record is then read from, so the result file
        // is read only once, which also suits a pipe.
        if (!line.libraryFiles.empty()) {
            libraries =
                librariesOfTheCall(line.libraryFiles, recordedLibraries(text), line.resultsFile);
        }
        record = readCallRecord(text, entriesOf(libraries));
        plans = planFiles(record);
    } catch (const RecordError& error) {
        throw Stop{"FEHLER: " + printable(line.resultsFile) + ": " + error.what() + "."};
    }
    if (line.jsonFile) {
        refuseToOverwrite(*line.jsonFile, line.resultsFile, line.directory, plans);
    }
    // These notes go to the error stream and do not change the exit code by themselves.
    for (const std::string& label : record.runsWithoutKnownFile) {
        err << "Hinweis: Die Datei des Laufs " << printable(label)
            << " kennt tarvix-verify nicht; sie wird nicht geprüft.\n";
    }
    if (!record.wroteFiles) {
        err << "Hinweis: Der Aufruf von " << printable(line.resultsFile)
            << " schrieb keine Dateien (--no-write); es gibt nichts zu prüfen.\n";
    } else if (plans.empty()) {
        err << "Hinweis: " << printable(line.resultsFile)
            << " nennt keine Datei; es gibt nichts zu prüfen.\n";
    }

    Findings findings{line.resultsFile, line.directory, {}};
    if (record.wroteFiles && !plans.empty()) {
        checkFiles(findings, plans, out, err, progress);
    }
    // Written even when there was nothing to check, then with an empty list of files.
    if (line.jsonFile) {
        writeFindings(*line.jsonFile, findings);
    }
    return findings.passed() ? 0 : failed;
}

// The runs whose streams tarvix-verify makes anew, by their names.
std::string recordedRunNames() {
    std::string names;
    for (const generators::CatalogueEntry& generator : generators::catalogue) {
        if (generator.recordsItsState()) {
            // The separator goes before each name but the first, as the list is empty only then.
            names += names.empty() ? "" : ", ";
            names += generator.name;
        }
    }
    return names;
}

// The run that --stream names, in any case, as tarvix-stream takes it: one whose stream can be
// made anew from its state.
const generators::CatalogueEntry& streamedGenerator(const std::string& name) {
    const generators::CatalogueEntry* generator = generators::entryNamed(name);
    // An unknown name and a known run without a recorded state get different messages, but both
    // list the names that would be accepted.
    if (generator == nullptr) {
        throw Stop{"FEHLER: Unbekannter Lauf " + printable(name) +
                   " bei --stream. Gültige Namen: " + recordedRunNames() + "."};
    }
    if (!generator->recordsItsState()) {
        throw Stop{"FEHLER: " + std::string(generator->label) +
                   " zeichnet keinen Zustand auf; --stream prüft nur die Ströme von " +
                   recordedRunNames() + "."};
    }
    return *generator;
}

// The words of --state, when they are a state of `generator`, as its own restoring says.
std::vector<std::uint64_t> streamState(const generators::CatalogueEntry& generator,
                                       const std::string& text) {
    if (auto words = tarvix::stateOf(text)) {
        try {
            // A trial over 0 bytes: the stream is dropped, and only whether the generator accepts
            // the words matters. A StateError falls through to the refusal at the end.
            expectedStream(generator, *words, 0);
            return std::move(*words);
        } catch (const StateError&) {
        } catch (const generators::GeneratorSourceFailure& failure) {
            // The generator itself failed here, which says nothing about the state, so its own
            // message is used.
            throw Stop{failure.what()};
        }
    }
    // Reached when the text yields no words as well as when the generator rejects them.
    throw Stop{tarvix::stateRefusalLine(generator.label, generator.recordedStateWords)};
}

// A file of tarvix-stream: one stream, from the state given, over the bytes asked for or, without
// a count, over the whole file.
int verifyStream(const CommandLine& line, const StreamRequest& request, std::ostream& out,
                 std::ostream& err, bool progress) {
    const generators::CatalogueEntry& generator = streamedGenerator(request.run);
    std::vector<std::uint64_t> state = streamState(generator, request.state);
    const fs::path path(request.file);
    // For "data/a.bin" the directory is "data" and the plan's name "a.bin"; for "a.bin" alone
    // parent_path is empty and "." stands in.
    const std::string directory =
        path.has_parent_path() ? path.parent_path().string() : std::string(".");
    FilePlan plan;
    plan.name = path.filename().string();
    plan.ofStream = true;
    plan.streamsRecorded = true;
    std::uint64_t bytes = 0;
    try {
        // The argument of value_or is evaluated in either case, so the size is asked for even when
        // a count was given, and a FileError from it ends the program here.
        bytes = request.bytes.value_or(DataFile(directory, plan.name).size());
    } catch (const FileError& error) {
        throw Stop{error.what()};
    }
    plan.callBytes = bytes;
    plan.bufferBytes = bytes;
    // One buffer spans the whole check, so its length equals callBytes and bufferBytes. The state
    // is moved into it and must not be used afterwards.
    plan.buffers.push_back(
        {std::string(generator.label), 0, 0, bytes, &generator, std::move(state)});
    const std::vector<FilePlan> plans{plan};
    if (line.jsonFile) {
        // There is no result file in this mode, so only the checked file itself has to be
        // protected.
        refuseToOverwrite(*line.jsonFile, std::nullopt, directory, plans);
    }
    Findings findings{std::nullopt, directory, {}};
    checkFiles(findings, plans, out, err, progress);
    if (line.jsonFile) {
        writeFindings(*line.jsonFile, findings);
    }
    return findings.passed() ? 0 : failed;
}

}  // namespace

int runVerify(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool progress) {
    const auto read = readCommandLine(arguments);
    if (const auto* error = std::get_if<CommandLineError>(&read)) {
        // A wrong command line is answered before the try block, with the help text and its own
        // exit code, so that callers can tell it from a failed check.
        err << "tarvix-verify: " << error->message << '\n' << helpText();
        return wrongCommandLine;
    }
    const CommandLine& line = std::get<CommandLine>(read);
    if (line.request == CommandLine::Request::help) {
        out << helpText();
        return 0;
    }
    if (line.request == CommandLine::Request::version) {
        out << "tarvix-verify " << version << '\n';
        return 0;
    }
    // Only Stop becomes an exit code here; another exception would leave runVerify.
    try {
        if (line.stream) {
            return verifyStream(line, *line.stream, out, err, progress);
        }
        return verifyCall(line, out, err, progress);
    } catch (const Stop& stop) {
        err << stop.line << '\n';
        return failed;
    }
}

}  // namespace verify
