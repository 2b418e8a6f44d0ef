#include "tarvix/bench/benchmark_run.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "platform/console.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/warm_up.h"

namespace tarvix {

std::ofstream openOutputFile(std::string_view fileName, const RunSettings& run) {
    std::ofstream file;
    if (fileName.empty() || !run.writeToFile) {
        return file;
    }
    const auto mode =
        std::ios::out | std::ios::binary | (run.append ? std::ios::app : std::ios::trunc);
    file.open(std::string(fileName), mode);
    if (!file.is_open() || file.fail()) {
        failOpening(fileName);
    }
    return file;
}

void warmUpBehindLabel(std::string_view label) {
    std::cout << labelField(label) << warmUpText << std::flush;
    warmUp(test_hooks::warmUpIncrements());
    std::cout << backspacesOver(warmUpText) << generatingText << std::flush;
}

Interval timeWorkers(const platform::HANDLE* handles, std::int32_t count) {
    Interval wall;
    {
        Stopwatch stopwatch(wall);
        for (std::int32_t i = 0; i < count; ++i) {
            platform::ResumeThread(handles[i]);
        }
        platform::waitForAllThreads(handles, count);
    }
    std::cout << backspacesOver(generatingText);
    return test_hooks::wallTime(wall);
}

void writeBuffer(std::ofstream& file, const void* buffer, std::int64_t bytes) {
    constexpr std::int64_t pieceSize = std::int64_t{1} << 30;
    const auto* data = static_cast<const char*>(buffer);
    for (std::int64_t offset = 0; offset < bytes && file; offset += pieceSize) {
        file.write(data + offset,
                   static_cast<std::streamsize>(std::min(pieceSize, bytes - offset)));
    }
}

void showWriting() {
    std::cout << writingText << std::flush;
}

void clearWriting() {
    std::cout << backspacesOver(writingText);
}

void printResult(const RunResult& result) {
    platform::printLine(
        std::cout, resultLine(result.averageBestMs, result.rate, result.invalid, result.exceeded));
}

}  // namespace tarvix
