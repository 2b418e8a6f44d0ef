/*
 * Builds a run's fixed-width console texts and computes its rate. Both rate overloads share one
 * single-precision figure per worker and differ in the time they divide by. The texts are
 * returned, not printed, so the caller decides when they appear.
 */
#include "tarvix/bench/run_texts.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "tarvix/common/byte_counts.h"

namespace tarvix {

std::string labelField(std::string_view label) {
    std::string field = "  ";
    field += label;
    constexpr std::size_t labelWidth = 18;
    if (label.size() < labelWidth) {
        // A 2-character label gets 16 blanks; one longer than 18 is kept whole and shifts what
        // follows to the right.
        field.append(labelWidth - label.size(), ' ');
    }
    field += ' ';
    return field;
}

std::string backspacesOver(std::string_view text) {
    return std::string(text.size(), '\b');
}

namespace {
// iterations x bufferSize in MByte, in single precision.
float megabytesPerWorker(std::int32_t iterations, std::int64_t bufferSize) {
    // Each factor becomes a float before the multiplication, so the product cannot overflow an
    // integer but is rounded to single precision.
    return static_cast<float>(iterations) * static_cast<float>(bufferSize) /
           static_cast<float>(bytesPerMByte);
}
}  // namespace

double megabytesPerSecond(std::int32_t iterations, std::int64_t bufferSize, std::int64_t wallMs,
                          std::int32_t threadCount) {
    return static_cast<double>(megabytesPerWorker(iterations, bufferSize)) /
           (static_cast<double>(wallMs) * 0.001) * threadCount;
}

double megabytesPerSecond(std::int32_t iterations, std::int64_t bufferSize, const Interval& wall,
                          std::int32_t threadCount) {
    const std::int64_t wallMs = wall.wholeMilliseconds();
    // At 10,000,000 counts per second, 5,000 counts are 0 whole milliseconds, so the rate is taken
    // over 0.0005 s further down.
    if (wallMs > 0) {
        return megabytesPerSecond(iterations, bufferSize, wallMs, threadCount);
    }
    // Below one count the true time is below the counter's resolution; one count is the
    // shortest time the counter can state.
    const Interval measurable{std::max<std::int64_t>(wall.counts, 1), wall.frequency};
    return static_cast<double>(megabytesPerWorker(iterations, bufferSize)) / measurable.seconds() *
           threadCount;
}

std::string resultLine(std::int64_t averageBestMs, double rate, std::int64_t invalidSum,
                       std::int64_t exceededSum) {
    std::ostringstream line;
    line << std::right << std::setfill(' ') << std::setw(5) << averageBestMs << " ms, "
         << std::fixed << std::setw(8) << std::setprecision(2) << rate << " MByte/s";
    // Both counts hang on invalidSum: with it at zero, exceededSum is not shown either.
    if (invalidSum > 0) {
        line << "(invalid: " << invalidSum << ", exceeded: " << exceededSum << ")";
    }
    return line.str();
}

}  // namespace tarvix
