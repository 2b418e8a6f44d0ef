#include "tarvix/bench/run_failures.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/console.h"
#include "platform/system_info.h"

namespace tarvix {
namespace {
constexpr std::int64_t bytesPerMByte = 1'048'576;

[[noreturn]] void failWith(const std::string& utf8Line) {
    platform::printLine(std::cerr, utf8Line);
    std::exit(1);
}

std::string megabytes(std::int64_t bytes) {
    return std::to_string(bytes / bytesPerMByte);
}
}  // namespace

void refuseBuffersBeyondPhysicalMemory(std::int32_t threadCount, std::int64_t bufferSize) {
    const std::uint64_t physical = platform::physicalMemoryBytes();
    if (physical == 0 || threadCount <= 0) {
        return;
    }
    // Divided rather than multiplied: threads x bytes may exceed 64 bits.
    if (static_cast<std::uint64_t>(bufferSize) >
        physical / static_cast<std::uint64_t>(threadCount)) {
        failWith("FEHLER: " + std::to_string(threadCount) + " x " + megabytes(bufferSize) +
                 " MByte übersteigen den Arbeitsspeicher von " +
                 megabytes(static_cast<std::int64_t>(physical)) + " MByte.");
    }
}

void failOpening(std::string_view fileName) {
    failWith("FEHLER: Öffnen von " + std::string(fileName) + " fehlgeschlagen.");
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

}  // namespace tarvix
