/*
 * Words the failures of a run and ends the process. The fail functions build a UTF-8 line, with
 * helpers that convert byte counts and name the limit that was hit, and pass it to failWith, which
 * does not return. Only failIfOutputLost can come back to its caller, namely when standard output
 * took everything.
 */
#include "tarvix/bench/run_failures.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/console.h"

namespace tarvix {
namespace {
constexpr std::int64_t bytesPerMByte = 1'048'576;

// std::exit flushes the C streams and destroys static objects but does not unwind the stack, so
// destructors of the callers' local objects do not run.
[[noreturn]] void failWith(const std::string& utf8Line) {
    platform::printLine(std::cerr, utf8Line);
    std::exit(1);
}

// Truncates to whole MByte: 1,572,864 bytes show as 1.
std::string megabytes(std::int64_t bytes) {
    return std::to_string(bytes / bytesPerMByte);
}

// A small amount shows as at least 1 MByte rather than as 0.
std::string megabytesRoundedUp(std::uint64_t bytes) {
    // Adding the divisor less one rounds up: 1 byte gives 1, 1,048,577 bytes give 2, and 0 stays
    // 0.
    return std::to_string((bytes + bytesPerMByte - 1) / bytesPerMByte);
}

const char* threadLimitName(platform::ThreadLimitSource source) {
    switch (source) {
        case platform::ThreadLimitSource::threadsMax:
            return "kernel.threads-max";
        case platform::ThreadLimitSource::pidMax:
            return "kernel.pid_max";
        // Leaves the switch for the return below it, so the function returns a name on every path.
        case platform::ThreadLimitSource::processLimit:
            break;
    }
    return "RLIMIT_NPROC";
}

// The German phrases are in the accusative, because they follow "übersteigen" in the error line.
const char* memoryLimitName(platform::MemoryLimitSource source) {
    switch (source) {
        case platform::MemoryLimitSource::physicalMemory:
            return "den Arbeitsspeicher";
        case platform::MemoryLimitSource::availableMemory:
            return "den verfügbaren Arbeitsspeicher";
        case platform::MemoryLimitSource::memoryCgroup:
            break;
    }
    return "den freien Speicher der cgroup";
}
}  // namespace

void failThreadsBeyondLimit(std::int32_t threadCount, const platform::ThreadLimit& limit) {
    failWith("FEHLER: " + std::to_string(threadCount) + " Threads übersteigen die Höchstzahl von " +
             std::to_string(limit.threads) + " Threads (" + threadLimitName(limit.source) + ").");
}

void failMemoryBeyondLimit(std::int32_t threadCount, const RunSettings& run,
                           std::uint64_t requiredBytes, const platform::MemoryLimit& limit) {
    // requiredBytes must include the buffers, or the subtraction below would wrap around. Example:
    // with 4 workers, buffers of 1024 MByte and a limit of 4096 MByte, each worker's share is 1024
    // MByte, so the buffers alone fit and the line also names the bookkeeping.
    const std::string threads = std::to_string(threadCount);
    std::string request;
    if (run.writeToMemory) {
        request = threads + " x " + megabytes(run.bufferSize) + " MByte";
        const auto workers = static_cast<std::uint64_t>(threadCount);
        const auto perBuffer = static_cast<std::uint64_t>(run.bufferSize);
        // Divided rather than multiplied: workers x bytes may exceed 64 bits.
        if (workers > 0 && perBuffer <= limit.bytes / workers) {
            // The buffers alone would fit; the workers' records tip the balance.
            request += " samt Verwaltungsdaten (" +
                       megabytesRoundedUp(requiredBytes - workers * perBuffer) + " MByte)";
        }
    } else {
        // Without stored values there are no buffers, so the whole requirement is bookkeeping.
        request = "Verwaltungsdaten von " + threads + " Threads (" +
                  megabytesRoundedUp(requiredBytes) + " MByte)";
    }
    // The limit is rounded down while bookkeeping is rounded up, so a refused bookkeeping amount
    // does not read as smaller than the limit.
    failWith("FEHLER: " + request + " übersteigen " + memoryLimitName(limit.source) + " von " +
             megabytes(static_cast<std::int64_t>(limit.bytes)) + " MByte.");
}

void failOpening(std::string_view fileName) {
    failWith("FEHLER: Öffnen von " + std::string(fileName) + " fehlgeschlagen.");
}

void failLockedByAnother(std::string_view fileName) {
    failWith("FEHLER: " + std::string(fileName) +
             " wird bereits von einem anderen Prozess geschrieben.");
}

void failWriting(std::string_view fileName) {
    failWith("FEHLER: Schreiben von " + std::string(fileName) + " fehlgeschlagen.");
}

void failAllocatingRecords(std::int32_t threadCount) {
    failWith("FEHLER: Speicher für " + std::to_string(threadCount) + " Threads nicht verfügbar.");
}

void failAllocatingBuffer(std::int32_t threadIndex, std::int64_t bufferSize) {
    failWith("FEHLER: Puffer von " + megabytes(bufferSize) + " MByte für Thread " +
             std::to_string(threadIndex) + " nicht verfügbar.");
}

void failCreatingThread(std::int32_t threadIndex) {
    failWith("FEHLER: Erzeugen von Thread " + std::to_string(threadIndex) + " fehlgeschlagen.");
}

void failIfOutputLost() {
    // Must come before fflush: text still held by std::cout would otherwise reach the C stream
    // after the check.
    std::cout.flush();
    // The stream's state shows a failed flush; stdout's own error flag shows a write that the
    // C run time's buffer took and could not pass on.
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        failWith("FEHLER: Ausgabe fehlgeschlagen.");
    }
}

}  // namespace tarvix
