// The platform layer on Windows, where it hands the program's calls to the system's own services.
// The test program carries the programs' application manifest, so the system answers it as it
// answers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line_words.h"
#include "platform/console.h"
#include "platform/machine_facts.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "platform/timer.h"
#include "support/worker_threads.h"

namespace {

struct PinRequest {
    std::uint32_t logicalProcessor = 0;
    // The processor's number as the pin reports it.
    std::optional<std::uint32_t> pinned;
    DWORD processorAfterwards = 0;
    int priorityAfterwards = 0;
};

// Pins itself and raises its priority as a benchmark worker does, and reports where it ran.
DWORD WINAPI pinAndRaise(LPVOID parameter) {
    auto* request = static_cast<PinRequest*>(parameter);
    request->pinned = platform::pinCurrentThreadToProcessor(request->logicalProcessor);
    request->processorAfterwards = GetCurrentProcessorNumber();
    platform::SetThreadPriority(platform::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    request->priorityAfterwards = GetThreadPriority(GetCurrentThread());
    return 0;
}

PinRequest runWorker(std::uint32_t logicalProcessor) {
    PinRequest request;
    request.logicalProcessor = logicalProcessor;
    testsupport::runOnOwnThread(&pinAndRaise, &request);
    return request;
}

DWORD processorCount() {
    SYSTEM_INFO info{};
    platform::GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

constexpr std::uint32_t maskWidth = sizeof(DWORD_PTR) * 8;

// The processor numbers set in the process's affinity mask (process) or the system's (system).
std::vector<std::uint32_t> affinityMask(bool system) {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    std::vector<std::uint32_t> processors;
    for (std::uint32_t bit = 0; bit < maskWidth; ++bit) {
        if (((system ? systemMask : processMask) >> bit) & 1) {
            processors.push_back(bit);
        }
    }
    return processors;
}

TEST(WindowsThreads, WorkerRunsOnTheProcessorItPinsItselfTo) {
    const std::vector<std::uint32_t> allowed = affinityMask(false);
    ASSERT_FALSE(allowed.empty());
    for (const std::uint32_t processor :
         {allowed.front(), allowed[allowed.size() / 2], allowed.back()}) {
        const PinRequest request = runWorker(processor);
        EXPECT_EQ(request.pinned, processor);
        EXPECT_EQ(request.processorAfterwards, processor);
        EXPECT_EQ(request.priorityAfterwards, THREAD_PRIORITY_TIME_CRITICAL);
    }
}

// The mask has one bit per processor, taken as it is: a processor the process may not use is
// refused by the system (where the process is confined to some), and a number beyond the mask's
// width is refused, never shifted into some other processor's bit.
TEST(WindowsThreads, ProcessorsOutsideTheMaskAreRefused) {
    const std::vector<std::uint32_t> allowed = affinityMask(false);
    for (const std::uint32_t processor : affinityMask(true)) {
        if (std::find(allowed.begin(), allowed.end(), processor) == allowed.end()) {
            EXPECT_FALSE(runWorker(processor).pinned) << processor;
        }
    }
    EXPECT_FALSE(runWorker(maskWidth).pinned);
    EXPECT_FALSE(runWorker(maskWidth + 1).pinned);
}

TEST(WindowsThreads, ProcessPriorityClassIsRaised) {
    EXPECT_TRUE(platform::SetPriorityClass(platform::GetCurrentProcess(), HIGH_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

// The system's processors, also where the process is confined to fewer of them.
TEST(WindowsSystemInfo, ProcessorCountIsTheSystemsCount) {
    const std::size_t systemProcessors = affinityMask(true).size();
    if (systemProcessors == maskWidth) {
        GTEST_SKIP() << "the system mask cannot count more than " << maskWidth << " processors";
    }
    EXPECT_EQ(processorCount(), systemProcessors);
}

TEST(WindowsMachineFacts, NameProcessorsAndFirstLevelCachesAreTheSystemsOwn) {
    const auto facts = platform::describeMachine();
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(facts.hostName, name);
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    EXPECT_EQ(facts.numCpus, static_cast<std::int32_t>(info.dwNumberOfProcessors));
    EXPECT_EQ(facts.frequencyGovernor, "unknown");
    EXPECT_TRUE(facts.loadAverage.empty());
    for (const auto& cache : facts.caches) {
        EXPECT_GE(cache.level, 1);
        EXPECT_GT(cache.sizeBytes, 0);
        EXPECT_GE(cache.numSharing, 1);
    }
}

TEST(WindowsSystemInfo, PhysicalMemoryIsKnown) {
    EXPECT_GT(platform::physicalMemoryBytes(), std::uint64_t{64} << 20);
}

TEST(WindowsTimer, PerformanceCounterMeasuresElapsedTime) {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    LARGE_INTEGER end{};
    ASSERT_TRUE(platform::QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 0);
    platform::QueryPerformanceCounter(&start);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::QueryPerformanceCounter(&end);
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) /
                           static_cast<double>(frequency.QuadPart);
    EXPECT_GE(seconds, 0.049);
    EXPECT_LT(seconds, 10.0);
}

TEST(WindowsTimer, TickCountIsTheSystemsTickCount) {
    const DWORD before = GetTickCount();
    const DWORD ticks = platform::GetTickCount();
    const DWORD after = GetTickCount();
    EXPECT_LE(ticks - before, after - before);
}

TEST(WindowsConsole, TextsBecomeWindows1252Bytes) {
    EXPECT_EQ(platform::consoleText("Öffnen von mwc.dat, anhängen, möglich"),
              "\xD6"
              "ffnen von mwc.dat, anh\xE4ngen, m\xF6glich");
}

// A file name is the wide word's own text in UTF-8, also behind "--json=", whatever the ANSI code
// page makes of the word; a word with an unpaired surrogate has no UTF-8 form and gives none.
TEST(CommandLineWords, FileNamesComeFromTheWideWords) {
    std::wstring words[] = {L"tarvix.exe", L"--json=..\uFF0Fx.json", L"\u0142\u00F3d\u017A.csv",
                            std::wstring(L"bad") + wchar_t(0xD800) + L".json"};
    std::vector<wchar_t*> pointers;
    for (std::wstring& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    char** narrow = platform::adoptWideCommandLine(4, pointers.data());
    ASSERT_EQ(std::string(narrow[1]).substr(0, 7), "--json=");
    EXPECT_EQ(platform::fileNameArgument(narrow[1] + 7), "..\xEF\xBC\x8Fx.json");
    EXPECT_EQ(platform::fileNameArgument(narrow[2]),
              "\xC5\x82\xC3\xB3"
              "d\xC5\xBA.csv");
    EXPECT_EQ(platform::fileNameArgument(narrow[3]), std::nullopt);
    EXPECT_EQ(narrow[4], nullptr);
    // A word that the entry point did not hand over is taken as ANSI text.
    EXPECT_EQ(platform::fileNameArgument("plain.json"), "plain.json");
}

}  // namespace
