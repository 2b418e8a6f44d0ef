/*
 * Holds the steps around a timed run: spinning before the measurement, laying out console text,
 * waiting for the workers, and turning times into a rate and a result line. The functions keep no
 * state between calls and work from their arguments, apart from the memory check, which also asks
 * the platform for the machine's size. Failures go through failWith, which ends the process.
 */
#include "tarvix/bench/run_report.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "platform/console.h"
#include "platform/system_info.h"
#include "platform/threads.h"

namespace tarvix {
namespace {
constexpr std::int64_t bytesPerMByte = 1'048'576;

[[noreturn]] void failWith(const std::string& utf8Line) {
    std::cerr << platform::consoleText(utf8Line) << '\n' << std::flush;
    std::exit(1);
}

std::string megabytes(std::int64_t bytes) {
    return std::to_string(bytes / bytesPerMByte);
}
}  // namespace

void warmUp(std::uint64_t increments) {
    // volatile makes each read and write count as an effect, so the compiler cannot replace the
    // loop by its final value.
    volatile std::uint64_t counter = 0;
    for (std::uint64_t i = 0; i < increments; ++i) {
        counter = counter + 1;
    }
}

std::string labelField(std::string_view label) {
    std::string field = "  ";
    field += label;
    constexpr std::size_t labelWidth = 18;
    // The test also keeps the unsigned subtraction from wrapping. A label of 11 characters gets 7
    // spaces; one of 18 or more is not cut and pushes later text to the right.
    if (label.size() < labelWidth) {
        field.append(labelWidth - label.size(), ' ');
    }
    field += ' ';
    return field;
}

std::string backspacesOver(std::string_view text) {
    // Counts bytes, so the text needs one byte per column. A backspace only moves the cursor: a
    // shorter text printed next leaves the old end visible.
    return std::string(text.size(), '\b');
}

double megabytesPerSecond(std::int32_t iterations, std::int64_t bufferSize, std::int64_t wallMs,
                          std::int32_t threadCount) {
    // A power of two, so scaling by it adds no rounding. Example: 10 passes over 1,048,576 bytes
    // are 10 MByte; in 500 ms with 4 workers that is 80 MByte/s.
    constexpr float perKilo = 1.0f / 1024.0f;
    const float perWorker =
        static_cast<float>(iterations) * static_cast<float>(bufferSize) * perKilo * perKilo;
    return static_cast<double>(perWorker) / (static_cast<double>(wallMs) * 0.001) * threadCount;
}

std::string resultLine(std::int64_t averageBestMs, double rate, std::int64_t invalidSum,
                       std::int64_t exceededSum) {
    std::ostringstream line;
    // setw holds for the next item only and is therefore set twice; 42 and 1234.5 give "   42 ms,
    // 1234.50 MByte/s".
    line << std::right << std::setfill(' ') << std::setw(5) << averageBestMs << " ms, "
         << std::fixed << std::setw(8) << std::setprecision(2) << rate << " MByte/s";
    if (invalidSum > 0) {
        line << "(invalid: " << invalidSum << ", exceeded: " << exceededSum << ")";
    }
    return line.str();
}

void waitForAllThreads(const HANDLE* handles, std::int32_t count) {
    for (std::int32_t first = 0; first < count;
         first += static_cast<std::int32_t>(MAXIMUM_WAIT_OBJECTS)) {
        // The last batch takes what is left: with a maximum of 64, 150 handles are waited for as
        // 64, 64 and 22. Waiting in turn is enough, since a finished thread's handle stays
        // signaled.
        const auto batch =
            static_cast<DWORD>(std::min<std::int32_t>(count - first, MAXIMUM_WAIT_OBJECTS));
        platform::WaitForMultipleObjects(batch, handles + first, TRUE, INFINITE);
    }
}

void refuseBuffersBeyondPhysicalMemory(std::int32_t threadCount, std::int64_t bufferSize) {
    const std::uint64_t physical = platform::physicalMemoryBytes();
    // A physical size of 0 skips the check, and a thread count of 0 must not reach the division
    // below.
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
