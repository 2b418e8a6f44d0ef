// This machine's processor as the tests read CPUID themselves, apart from the program's own
// reading, so that a test of the real processor has an expectation, and a reason to skip, that
// the program did not give it: a program that misread CPUID would otherwise agree with itself.
#pragma once

#include <cpuid.h>

#include <cstring>
#include <string>

namespace testsupport {

// The vendor as leaf 0 spells it, "GenuineIntel" or "AuthenticAMD".
inline std::string processorVendor() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(0, &eax, &ebx, &ecx, &edx);
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    return std::string(vendor, sizeof vendor);
}

inline bool processorIsIntel() {
    return processorVendor() == "GenuineIntel";
}

inline bool processorReportsHardwareRandom() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    return ((ecx >> 30) & 1u) != 0;
}

inline bool processorReportsHardwareSeed() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && ((ebx >> 18) & 1u) != 0;
}

// Whether the programs use the hardware random-number instruction here unless told to skip the
// vendor check: on Intel's processors alone, where they report it.
inline bool hardwareRandomTrustedHere() {
    return processorIsIntel() && processorReportsHardwareRandom();
}

}  // namespace testsupport
