// One call of tarvix through its driver, as the tests make one: the plan that the settings give,
// every worker's buffer cut to a size of the test's choice so that the runs take milliseconds,
// the call's files held as the program holds them, and every thread count of the plan run in
// order. It runs in a forked child that works in a directory of the call's own, so the test sees
// the call's console bytes, its exit code and the files it left, and its own process stays as it
// was. Seams set before the call hold in the child.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/child.h"
#include "support/process.h"
#include "tarvix/command_line/call_planning.h"
#include "tarvix/command_line/settings.h"
#include "tarvix/driver/driver.h"

namespace testsupport {

class DriverCall {
  public:
    ProcessResult run(const tarvix::Settings& settings, std::int64_t bufferBytes) const {
        return runInChild([&] {
            std::filesystem::current_path(directory_.path());
            tarvix::CallPlan plan = tarvix::planCall(settings, {});
            plan.run.bufferSize = bufferBytes;
            tarvix::CallFiles files(plan, {});
            tarvix::runAllThreadCounts(plan, files, {});
        });
    }

    // The files in the call's directory, by name, with their bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) {
            files[entry.path().filename().string()] = readFile(entry.path());
        }
        return files;
    }

  private:
    TemporaryDirectory directory_;
};

}  // namespace testsupport
