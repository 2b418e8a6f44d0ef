// What the platform layer does alike on every system; built into the Linux and the Windows test
// programs of the platform.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "support/worker_threads.h"

// The Windows names as the program spells them; on Windows the system's own.
using namespace platform::windows_names;

namespace {

DWORD setFlag(LPVOID parameter) {
    static_cast<std::atomic<int>*>(parameter)->store(1);
    return 0;
}

TEST(Threads, SuspendedThreadRunsOnlyOnceResumed) {
    std::atomic<int> ran{0};
    HANDLE thread = platform::CreateThread(nullptr, 0, &platform::startRoutine<&setFlag>, &ran,
                                           CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ran.load(), 0);

    EXPECT_EQ(platform::ResumeThread(thread), 1u);
    EXPECT_EQ(platform::WaitForMultipleObjects(1, &thread, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(platform::CloseHandle(thread));
}

DWORD finishLate(LPVOID parameter) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    static_cast<std::atomic<int>*>(parameter)->store(1);
    return 0;
}

// The system's wait takes at most 64 handles; the run has up to 256 workers and must not read a
// record before its worker has ended.
TEST(WaitForAllThreads, ReturnsOnlyAfterEveryOneOfMoreThanSixtyFourThreads) {
    constexpr int count = 130;
    std::array<std::atomic<int>, count> finished{};
    const std::vector<HANDLE> handles =
        testsupport::createSuspendedThreads(&platform::startRoutine<&finishLate>, finished);
    for (HANDLE handle : handles) {
        ASSERT_NE(handle, nullptr);
    }
    for (HANDLE handle : handles) {
        platform::ResumeThread(handle);
    }
    platform::waitForAllThreads(handles.data(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(finished[static_cast<std::size_t>(i)].load(), 1) << "thread " << i;
    }
    for (HANDLE handle : handles) {
        platform::CloseHandle(handle);
    }
}

DWORD waitForGate(LPVOID parameter) {
    auto& gate = *static_cast<std::atomic<int>*>(parameter);
    while (gate.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// The timed wait gives up while one thread of many (beyond one system wait's 64) still runs,
// returns after about its time, and reports the end once every thread has ended.
TEST(WaitForAllThreads, TimedWaitGivesUpWhileOneThreadRunsAndReportsTheEnd) {
    constexpr int count = 70;
    std::array<std::atomic<int>, count> gates{};
    for (int i = 0; i + 1 < count; ++i) {
        gates[static_cast<std::size_t>(i)].store(1);
    }
    const std::vector<HANDLE> handles =
        testsupport::createSuspendedThreads(&platform::startRoutine<&waitForGate>, gates);
    for (HANDLE handle : handles) {
        ASSERT_NE(handle, nullptr);
        platform::ResumeThread(handle);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::waitForAllThreadsFor(handles.data(), count, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_FALSE(platform::waitForAllThreadsFor(handles.data(), count, 0));

    gates.back().store(1);
    EXPECT_TRUE(platform::waitForAllThreadsFor(handles.data(), count, 60'000));
    EXPECT_TRUE(platform::waitForAllThreadsFor(handles.data(), count, 0));
    for (HANDLE handle : handles) {
        platform::CloseHandle(handle);
    }
}

// Windows tells 6.2 to a program whose manifest declares no Windows versions (the test programs
// carry the programs' manifest); it would tell 10.0 to one that declared Windows 10. Elsewhere
// the layer reports the same 6.2. By that answer the seed source takes rand_s.
TEST(SystemInfo, ReportsTheVersionThatCurrentWindowsReportsToThisProgram) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(platform::GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 2u);
}

TEST(SystemInfo, RandSDrawsDifferentValues) {
    std::set<unsigned int> seen;
    for (int i = 0; i < 8; ++i) {
        unsigned int value = 0;
        EXPECT_EQ(platform::rand_s(&value), 0);
        seen.insert(value);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(Console, LatinLettersBecomeTheirWindows1252Bytes) {
    EXPECT_EQ(platform::utf8ToWindows1252("anhängen möglich Öffnen für"),
              "anh\xE4ngen m\xF6glich \xD6"
              "ffnen f\xFCr");
}

TEST(Console, AsciiPassesAndCharactersWithoutAByteBecomeQuestionMarks) {
    EXPECT_EQ(platform::utf8ToWindows1252("tarvix - 1<<29 : \b"), "tarvix - 1<<29 : \b");
    EXPECT_EQ(platform::utf8ToWindows1252("x\u2013y\U0001F600z"), "x?y?z");
}

}  // namespace
