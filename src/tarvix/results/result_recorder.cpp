#include "tarvix/results/result_recorder.h"

#include <ctime>

#include "platform/machine_facts.h"
#include "tarvix/common/program_failures.h"
#include "tarvix/common/version.h"
#include "tarvix/results/result_files.h"

namespace tarvix {
namespace {
// One writer at a time, as for the runs' own files: a second call that writes the same name
// meanwhile is refused instead of mixing its document into this one.
platform::OutputFile openUnlessUnnamed(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    return openOrFail(name, false);
}

void writeOrFail(platform::OutputFile& file, const std::string& name, const std::string& document) {
    if (!file.isOpen()) {
        return;
    }
    const bool written = file.write(document.data(), static_cast<std::int64_t>(document.size()));
    if (!file.close() || !written) {
        failWriting(name);
    }
}

CallSettings callSettingsOf(const CallPlan& plan) {
    CallSettings call;
    call.bufferMbyte = plan.bufferMbyte;
    call.iterations = plan.run.iterations;
    call.threadCounts = plan.threadCounts;
    call.writeToFile = plan.run.writeToFile;
    call.writeToMemory = plan.run.writeToMemory;
    call.bindToCore = plan.run.bindToCore;
    call.append = plan.run.append;
    call.arguments = plan.arguments;
    return call;
}
}  // namespace

std::string currentDate() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", std::gmtime(&now));
    return text;
}

ResultRecorder::ResultRecorder(const CallPlan& plan)
    : jsonName_(plan.jsonFile), csvName_(plan.csvFile) {
    if (jsonName_.empty() && csvName_.empty() && !plan.details) {
        return;
    }
    record_.date = currentDate();
    record_.executable = plan.executable;
    record_.version = std::string(projectVersion);
#ifdef NDEBUG
    record_.releaseBuild = true;
#else
    record_.releaseBuild = false;
#endif
    record_.machine = platform::describeMachine();
    record_.settings = callSettingsOf(plan);
}

void ResultRecorder::openFiles() {
    json_ = openUnlessUnnamed(jsonName_);
    csv_ = openUnlessUnnamed(csvName_);
}

void ResultRecorder::add(const std::vector<RunResult>& results) {
    record_.runs.insert(record_.runs.end(), results.begin(), results.end());
}

void ResultRecorder::write() {
    writeOrFail(json_, jsonName_, jsonDocument(record_));
    writeOrFail(csv_, csvName_, csvDocument(record_));
}

}  // namespace tarvix
