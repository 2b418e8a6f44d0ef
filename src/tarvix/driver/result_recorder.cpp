/*
 * Collects the facts of a call and the results of its runs in record_, and writes them as a JSON
 * and a CSV document. The constructor fills in everything but the runs, add() appends those, and
 * write() formats the whole record. openFiles() has to come before write(), which passes over a
 * file that is not open; an empty name leaves its file unopened.
 */
#include "tarvix/driver/result_recorder.h"

#include <ctime>

#include "platform/machine_facts.h"
#include "tarvix/bench/run_failures.h"
#include "tarvix/driver/result_files.h"
#include "tarvix/driver/version.h"

namespace tarvix {
namespace {
// One writer at a time, as for the runs' own files: a second call that writes the same name
// meanwhile is refused instead of mixing its document into this one.
void openOrFail(platform::OutputFile& file, const std::string& name) {
    if (name.empty()) {
        return;
    }
    switch (file.open(name, false)) {
        case platform::OutputFile::OpenResult::opened:
            return;
        case platform::OutputFile::OpenResult::lockedByAnother:
            failLockedByAnother(name);
        case platform::OutputFile::OpenResult::failed:
            break;
    }
    failOpening(name);
}

void writeOrFail(platform::OutputFile& file, const std::string& name, const std::string& document) {
    if (!file.isOpen()) {
        return;
    }
    const bool written = file.write(document.data(), static_cast<std::int64_t>(document.size()));
    // close() stands first in the condition so that the file is closed after a failed write too. A
    // failure of either step is reported.
    if (!file.close() || !written) {
        failWriting(name);
    }
}

CallSettings callSettingsOf(const Settings& settings, const std::vector<std::string>& commandLine) {
    CallSettings call;
    // Settings::bufferSize holds MByte only until the driver converts it to bytes, so the recorder
    // has to be constructed before that.
    call.bufferMbyte = settings.bufferSize;
    call.iterations = settings.iterations;
    // With no thread count given, the first array entry still counts; it is initially 1.
    const std::int32_t countsInUse = settings.numThreadCounts > 0 ? settings.numThreadCounts : 1;
    call.threadCounts.assign(settings.threadCounts.begin(),
                             settings.threadCounts.begin() + countsInUse);
    // Without buffers no file is written, whatever the command line said.
    call.writeToFile = settings.writeToFile && settings.writeToMemory;
    call.writeToMemory = settings.writeToMemory;
    call.bindToCore = settings.bindToCore;
    call.append = settings.append;
    if (!commandLine.empty()) {
        // The first word is the program's name, which the record keeps as its executable; skipping
        // it needs a list that is not empty.
        call.arguments.assign(commandLine.begin() + 1, commandLine.end());
    }
    return call;
}
}  // namespace

std::string currentDate() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    // gmtime gives UTC, which is why the offset can be fixed text. The 25 characters and the
    // terminator fit the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", std::gmtime(&now));
    return text;
}

ResultRecorder::ResultRecorder(const Settings& settings,
                               const std::vector<std::string>& commandLine)
    : jsonName_(settings.jsonFile), csvName_(settings.csvFile) {
    // Without a result file the machine is not examined and the record keeps its initial values.
    if (jsonName_.empty() && csvName_.empty()) {
        return;
    }
    record_.date = currentDate();
    record_.executable = commandLine.empty() ? std::string() : commandLine.front();
    record_.version = std::string(projectVersion);
#ifdef NDEBUG
    record_.releaseBuild = true;
#else
    record_.releaseBuild = false;
#endif
    record_.machine = platform::describeMachine();
    record_.settings = callSettingsOf(settings, commandLine);
}

void ResultRecorder::openFiles() {
    openOrFail(json_, jsonName_);
    openOrFail(csv_, csvName_);
}

void ResultRecorder::add(const std::vector<RunResult>& results) {
    // Called repeatedly, this keeps the earlier runs and the order of the calls.
    record_.runs.insert(record_.runs.end(), results.begin(), results.end());
}

void ResultRecorder::write() {
    writeOrFail(json_, jsonName_, jsonDocument(record_));
    writeOrFail(csv_, csvName_, csvDocument(record_));
}

}  // namespace tarvix
