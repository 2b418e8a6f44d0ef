// The platform's test seams: the system answers that a test may replace with its own, so that
// it can play another processor, another Windows version, a failing random source or a machine
// with other limits. Every member's default is the system's own answer, so `testSeams() = {}`
// gives everything back.
//
// Set on the main thread before any worker starts; workers only read them (the seed source asks
// CPUID, the version and rand_s while the workers construct their generators). The measured
// loops of the hardware generators never consult them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/processor.h"
#include "platform/windows_names.h"

namespace platform {

struct TestSeams {
    using CpuidSource = CpuidRegisters (*)(std::uint32_t leaf, std::uint32_t subleaf);
    using HardwareRandom32Source = bool (*)(std::uint32_t& value);
    using VersionSource = void (*)(DWORD* major, DWORD* minor);
    using RandSSource = int (*)(unsigned int* value);
    using TickCountSource = DWORD (*)();
    using SystemRandomSource = bool (*)(void* buffer, std::size_t size);

    // What CPUID answers.
    CpuidSource cpuid = nullptr;
    // The 32-bit draw of hardwareRandom32, outside the measured loops.
    HardwareRandom32Source hardwareRandom32 = nullptr;
    // The version that GetVersionExA reports.
    VersionSource reportedVersion = nullptr;
    RandSSource randS = nullptr;
    TickCountSource tickCount = nullptr;
    // The system's random source behind systemRandomBytes.
    SystemRandomSource systemRandom = nullptr;
    // The directory under which /proc and the cgroup file systems are read in place of "/", so
    // that a test can lay out the files it wants the system to say; empty: the real ones.
    std::string systemFileRoot;
    // Called between opening an output file and taking its lock (on Linux, where the lock is a
    // step of its own), where another program may act.
    void (*betweenOpeningAndLocking)() = nullptr;
};

inline TestSeams& testSeams() {
    static TestSeams seams;
    return seams;
}

}  // namespace platform
