#include "tarvix/driver/feature_report.h"

#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/processor.h"
#include "platform/system_info.h"

namespace tarvix {
namespace {

struct FeatureLine {
    std::string_view label;
    int bit;
};

// In the order of the report, which is not the order of the bits: AVX comes before AES. The two
// bits without a feature name are labelled by their mask.
constexpr std::array<FeatureLine, 9> featureLines{{
    {">>> SSE3   : ", 0},
    {">>> SSE4.1 : ", 19},
    {">>> SSE4.2 : ", 20},
    {">>> POPCNT : ", 23},
    {">>> AVX    : ", 28},
    {">>> AES    : ", 25},
    {">>> 1<<29  : ", 29},
    {">>> TARVIX : ", 30},
    {">>> 1<<31  : ", 31},
}};

// Indexed by the bit, so that the words do not depend on the stream's formatting flags.
constexpr std::array<std::string_view, 2> bitWords{"false", "true"};

void printReportLine(std::string_view label, std::string_view value) {
    platform::printLine(std::cout, std::string(label) + std::string(value));
}

}  // namespace

void printCpuFeatures(std::int32_t verbosity) {
    const std::uint32_t features = platform::cpuid(1, 0).ecx;
    if (verbosity < 2) {
        return;
    }
    platform::SYSTEM_INFO systemInfo{};
    platform::GetSystemInfo(&systemInfo);

    printReportLine(">>> #Cores : ", std::to_string(systemInfo.dwNumberOfProcessors));
    for (const FeatureLine& line : featureLines) {
        printReportLine(line.label, bitWords[(features >> line.bit) & 1u]);
    }
}

}  // namespace tarvix
