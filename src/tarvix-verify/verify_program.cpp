/*
 * Reads the results file of a call, plans which files to check, checks them one after another and
 * turns the findings into console lines, an optional JSON file and an exit code. runVerify settles
 * the command line and hands a real call to verifyCall. A failure that ends the program travels as
 * a Stop, thrown by the helpers or by verifyCall, up to runVerify, which prints its line and
 * returns 1; a file that cannot be checked ends nothing and is kept as a finding.
 */
#include "tarvix-verify/verify_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tarvix-verify/call_record.h"
#include "tarvix-verify/command_line.h"
#include "tarvix-verify/file_check.h"
#include "tarvix-verify/report.h"
#include "tarvix-verify/version.h"

namespace verify {
namespace {

namespace fs = std::filesystem;

constexpr int failed = 1;
constexpr int wrongCommandLine = 2;

// A failure that ends the program: its German line.
struct Stop {
    std::string line;
};

std::string readWhole(const std::string& name) {
    const auto failure = [&] {
        return Stop{"FEHLER: Lesen von " + name + " fehlgeschlagen: " + std::strerror(errno) + "."};
    };
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        throw failure();
    }
    std::string text;
    char piece[65536];
    std::size_t count;
    while ((count = std::fread(piece, 1, sizeof piece, file)) > 0) {
        text.append(piece, count);
    }
    // A count of 0 ends the loop at the end of the file and on an error alike; only ferror tells
    // them apart. The name hides the exit code within this function.
    const bool failed = std::ferror(file) != 0;
    // failure() reads errno when it is called, and fclose may change it before that.
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        errno = reason;
        throw failure();
    }
    return text;
}

// Compares the files themselves, not their spelling, so a link or a relative path is recognised.
// An error yields false: a JSON file that does not exist yet clashes with nothing.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// The findings may not take the place of what they are about.
void refuseToOverwrite(const std::string& jsonFile, const CommandLine& line,
                       const std::vector<FilePlan>& plans) {
    if (sameFile(jsonFile, line.resultsFile)) {
        throw Stop{"FEHLER: --json " + jsonFile + " ist die Ergebnisdatei " + line.resultsFile +
                   " selbst."};
    }
    for (const FilePlan& plan : plans) {
        if (sameFile(jsonFile, fs::path(line.directory) / plan.name)) {
            throw Stop{"FEHLER: --json " + jsonFile + " ist " + plan.name +
                       ", eine der geprüften Dateien."};
        }
    }
}

void writeFindings(const std::string& jsonFile, const Findings& findings) {
    const std::string text = findingsDocument(findings).text();
    // Opening with "wb" empties an existing file at once, so refuseToOverwrite has to run before
    // this.
    if (std::FILE* file = std::fopen(jsonFile.c_str(), "wb")) {
        const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        const int reason = errno;
        // fclose writes out what is still buffered, so it can fail after a complete fwrite; errno
        // is then its own. After a short fwrite the earlier reason is put back.
        if (std::fclose(file) == 0 && whole) {
            return;
        }
        if (!whole) {
            errno = reason;
        }
    }
    throw Stop{"FEHLER: Schreiben von " + jsonFile + " fehlgeschlagen: " + std::strerror(errno) +
               "."};
}

int verifyCall(const CommandLine& line, std::ostream& out, std::ostream& err) {
    CallRecord record;
    std::vector<FilePlan> plans;
    try {
        record = readCallRecord(readWhole(line.resultsFile));
        plans = planFiles(record);
    } catch (const RecordError& error) {
        throw Stop{"FEHLER: " + line.resultsFile + ": " + error.what() + "."};
    }
    // Needs the plans for the file names, and comes before the checks, so that a refused call
    // checks nothing.
    if (line.jsonFile) {
        refuseToOverwrite(*line.jsonFile, line, plans);
    }
    for (const std::string& label : record.runsWithoutKnownFile) {
        err << "Hinweis: Die Datei des Laufs " << label
            << " kennt tarvix-verify nicht; sie wird nicht geprüft.\n";
    }
    if (!record.wroteFiles) {
        err << "Hinweis: Der Aufruf von " << line.resultsFile
            << " schrieb keine Dateien (--no-write); es gibt nichts zu prüfen.\n";
    } else if (plans.empty()) {
        err << "Hinweis: " << line.resultsFile << " nennt keine Datei; es gibt nichts zu prüfen.\n";
    }

    Findings findings{line.resultsFile, line.directory, {}};
    if (record.wroteFiles) {
        for (const FilePlan& plan : plans) {
            try {
                FileReport report = checkFile(plan, line.directory);
                // Printed before the report is moved from, and flushed so that each line shows as
                // soon as its file is done.
                out << consoleLine(report) << '\n' << std::flush;
                findings.files.push_back({plan.name, std::move(report)});
            } catch (const FileError& error) {
                err << error.what() << '\n' << std::flush;
                findings.files.push_back({plan.name, std::string(error.what())});
            }
        }
    }
    if (line.jsonFile) {
        writeFindings(*line.jsonFile, findings);
    }
    return findings.passed() ? 0 : failed;
}

}  // namespace

int runVerify(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const auto read = readCommandLine(arguments);
    if (const auto* error = std::get_if<CommandLineError>(&read)) {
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
    try {
        return verifyCall(line, out, err);
    } catch (const Stop& stop) {
        err << stop.line << '\n';
        return failed;
    }
}

}  // namespace verify
