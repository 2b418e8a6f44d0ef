/*
 * Checks benchmark runs from the outside: each test starts them in a child process and judges the
 * exit code, the output streams or the file left in a temporary directory. Small generators return
 * foreseeable values, so the file's bytes tell which worker wrote them. The fixture enters the
 * directory and fills run_ before a child starts, since the files' names are relative. A run may
 * end its process, and limits or processor masks set in a child end with it, so what a test learns
 * inside a child is printed for the parent to read.
 */
#include "tarvix/bench/benchmark_run.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/dummy_byte_generator.h"
#include "generators/generator_failure.h"
#include "platform/output_file.h"
#include "platform/system_info.h"
#include "support/child.h"
#include "support/cpus.h"
#include "support/process.h"
#include "support/result_line.h"
#include "support/run_on_its_own.h"
#include "support/sanitizers.h"
#include "support/test_hooks.h"

namespace {

// Every value is the number of the logical processor the worker was pinned to, so a file shows
// which worker wrote which block and where each worker ran.
class ProcessorStampGenerator final
    : public generators::AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    // The processor is read while the generator is built, so the stamp names the worker's
    // processor only when the worker builds it on its own thread after it was pinned.
    ProcessorStampGenerator() : stamp_(logicalProcessorOfThisThread()) { seed(); }
    std::uint32_t next() override { return stamp_; }

  private:
    // Gives the position in the process's list, not the system's number: with processors 4 and 6
    // allowed, a worker on 6 gets 1. The list is asked for by getpid(), which on Linux names the
    // main thread, and not for the calling worker, whose own mask may hold a single processor.
    static std::uint32_t logicalProcessorOfThisThread() {
        const std::vector<int> cpus = testsupport::allowedCpus(getpid());
        const int cpu = sched_getcpu();
        for (std::size_t i = 0; i < cpus.size(); ++i) {
            if (cpus[i] == cpu) {
                return static_cast<std::uint32_t>(i);
            }
        }
        // Not in the list: a value that equals no worker's number, so the comparisons with the
        // file fail.
        return 0xFFFFFFFF;
    }
    std::uint32_t stamp_;
};

// Fills with one recognisable byte, to show that every worker's buffer reached the file.
class PatternGenerator final : public generators::AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    PatternGenerator() { seed(); }
    std::uint8_t next() override { return 0xA5; }
};

// Takes about a millisecond per value, so that a run lasts long enough for its wait to wake.
class SlowGenerator final : public generators::AbstractRandomNumberGenerator<std::uint64_t> {
  public:
    SlowGenerator() { seed(); }
    std::uint64_t next() override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        while (std::chrono::steady_clock::now() < until) {
        }
        return 7;
    }
};

// Writes down what a run tells it, one entry per call.
class RecordingObserver final : public tarvix::RunObserver {
  public:
    void runStarting(std::string_view label, std::int32_t threads) override {
        events.push_back("start " + std::string(label) + " " + std::to_string(threads));
    }
    void passesStarting() override { events.emplace_back("passes"); }
    void passesRunning(std::int32_t done) override {
        events.push_back("running " + std::to_string(done));
    }
    void passesEnded() override { events.emplace_back("ended"); }
    void bytesWritten(std::int64_t written, std::int64_t total) override {
        events.push_back("written " + std::to_string(written) + "/" + std::to_string(total));
    }
    void writingPaused() override { events.emplace_back("paused"); }
    void runEnded() override { events.emplace_back("end"); }

    // There is no lock, so the observer's calls must not overlap; the tests read the entries once
    // the run has returned.
    std::vector<std::string> events;
};

// The runs of the two generators above, under labels and files of their own.
tarvix::RunResult runStamps(std::int32_t workers, const tarvix::RunSettings& run) {
    return testsupport::runBenchmarkOnItsOwn<ProcessorStampGenerator>(
        {.label = "Stamp", .fileName = "stamp.dat"}, workers, run);
}

tarvix::RunResult runPatterns(std::int32_t workers, const tarvix::RunSettings& run) {
    return testsupport::runBenchmarkOnItsOwn<PatternGenerator>(
        {.label = "Pattern", .fileName = "pattern.dat"}, workers, run);
}

using testsupport::runInChild;
namespace fs = std::filesystem;

constexpr std::int64_t kib = 1024;

class BenchmarkRunTest : public ::testing::Test {
  protected:
    // gtest makes a new fixture for each test, so changes to run_ do not reach the next one. The
    // current directory belongs to the whole process and is therefore kept for TearDown.
    void SetUp() override {
        previousDirectory_ = fs::current_path();
        fs::current_path(directory_.path());
        hooks_.shortenWarmUp();
        run_.bufferSize = 64 * kib;
        run_.iterations = 2;
    }
    // Runs before directory_ is destroyed, so the process has left the temporary directory by then
    // and the next SetUp finds a current path that still exists.
    void TearDown() override { fs::current_path(previousDirectory_); }

    fs::path file(const char* name) const { return directory_.path() / name; }

    // Copies instead of casting the pointer, which needs no alignment; one to three bytes after
    // the last whole word are dropped.
    static std::vector<std::uint32_t> wordsOf(const std::string& bytes) {
        std::vector<std::uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }

    testsupport::TemporaryDirectory directory_;
    fs::path previousDirectory_;
    testsupport::TestHooks hooks_;
    tarvix::RunSettings run_;
};

// Lets the calling process run on these two processors alone.
void confineTo(int first, int second) {
    // The 0 below means the calling thread. Threads it creates later inherit the mask, so the call
    // must come before the run that starts the workers.
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(first, &two);
    CPU_SET(second, &two);
    sched_setaffinity(0, sizeof two, &two);
}

// Each status text is followed by as many backspaces as it has characters, 11 for "Warm-up ..."
// and 14 for "Generieren ...", so the next text is written over it. A changed text needs its
// number changed too.
const std::string warmUpThenGenerating =
    "Warm-up ..." + std::string(11, '\b') + "Generieren ..." + std::string(14, '\b');
// Shown once for each worker's buffer, so tests with two workers expect it twice.
const std::string oneWrite = "Schreiben ..." + std::string(13, '\b');
const std::regex resultLinePattern(testsupport::resultLineShape + "\n");

TEST_F(BenchmarkRunTest, ConsoleShowsLabelStatusTextsAndResultInOneLine) {
    const auto result = runInChild([this] { runStamps(2, run_); });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string expectedStart =
        "  Stamp              " + warmUpThenGenerating + oneWrite + oneWrite;
    // Stops the test on a mismatch, because the substr below throws when the output is shorter
    // than the expected start.
    ASSERT_EQ(result.standardOutput.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(
        std::regex_match(result.standardOutput.substr(expectedStart.size()), resultLinePattern))
        << result.standardOutput;
}

TEST_F(BenchmarkRunTest, FileHoldsEveryWorkersBufferInWorkerOrder) {
    const auto cpus = testsupport::allowedCpus();
    // No more workers than processors, so that worker i has the i-th to itself and stamps i. A
    // buffer of 64 KiB holds 16384 words: with two workers word 16383 must be 0 and word 16384
    // must be 1.
    const int workers = static_cast<int>(std::min<std::size_t>(cpus.size(), 4));
    const auto result = runInChild([this, workers] { runStamps(workers, run_); });
    ASSERT_EQ(result.exitCode, 0);
    const auto words = wordsOf(testsupport::readFile(file("stamp.dat")));
    const std::size_t wordsPerWorker = 64 * kib / 4;
    ASSERT_EQ(words.size(), workers * wordsPerWorker);
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i], i / wordsPerWorker) << "at word " << i;
    }
}

TEST_F(BenchmarkRunTest, MoreWorkersThanProcessorsShareThemInTurn) {
    const auto cpus = testsupport::allowedCpus();
    if (cpus.size() < 2) {
        GTEST_SKIP() << "needs two processors";
    }
    const auto result = runInChild([this, &cpus] {
        // Only the child is confined, and its generators then see a list of two. Five workers take
        // the positions 0, 1, 0, 1, 0; a stamp stays the same for a whole buffer, so its first
        // word is enough.
        confineTo(cpus[0], cpus[1]);
        runStamps(5, run_);
    });
    ASSERT_EQ(result.exitCode, 0);
    const auto words = wordsOf(testsupport::readFile(file("stamp.dat")));
    const std::size_t wordsPerWorker = 64 * kib / 4;
    ASSERT_EQ(words.size(), 5 * wordsPerWorker);
    for (std::size_t worker = 0; worker < 5; ++worker) {
        EXPECT_EQ(words[worker * wordsPerWorker], worker % 2) << "worker " << worker;
    }
}

TEST_F(BenchmarkRunTest, WithoutBindingWorkersStayFree) {
    run_.bindToCore = false;
    const auto result = runInChild([this] {
        runStamps(2, run_);
        // Read after the run, on the thread that started it, so a run that pinned its caller would
        // show as a smaller count. The stamps are not compared, as free workers may run anywhere.
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        std::printf("main thread keeps %d processors\n", CPU_COUNT(&set));
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_NE(result.standardOutput.find("main thread keeps " +
                                         std::to_string(testsupport::allowedCpus().size())),
              std::string::npos);
    EXPECT_EQ(testsupport::readFile(file("stamp.dat")).size(), 2 * 64 * kib);
}

// Worker i is pinned to the (i mod P)-th of the P processors the process may use, and the result
// names them as the system numbers them.
TEST_F(BenchmarkRunTest, ResultNamesTheProcessorOfEveryWorker) {
    const auto cpus = testsupport::allowedCpus();
    if (cpus.size() < 2) {
        GTEST_SKIP() << "needs two processors";
    }
    const auto result = runInChild([this, &cpus] {
        // Takes the first and the last processor, not two neighbours: with eight numbered from 0
        // they are 0 and 7, so a result that gave the positions 0 and 1 instead of the system's
        // numbers would be noticed.
        confineTo(cpus[0], cpus[cpus.size() - 1]);
        const tarvix::RunResult bound = runPatterns(5, run_);
        run_.bindToCore = false;
        const tarvix::RunResult unbound = runPatterns(2, run_);
        std::printf("allowed %u, pinned", bound.allowedProcessors);
        for (const std::int32_t processor : bound.pinnedProcessors) {
            std::printf(" %d", processor);
        }
        std::printf(", unbound %zu\n", unbound.pinnedProcessors.size());
    });
    ASSERT_EQ(result.exitCode, 0);
    const std::string first = std::to_string(cpus[0]);
    const std::string last = std::to_string(cpus[cpus.size() - 1]);
    EXPECT_NE(result.standardOutput.find("allowed 2, pinned " + first + " " + last + " " + first +
                                         " " + last + " " + first + ", unbound 0\n"),
              std::string::npos)
        << result.standardOutput;
}

// The observer hears of every stage in order, of the passes while the workers run, and of every
// buffer written; the console shows what it shows without one.
TEST_F(BenchmarkRunTest, ObserverHearsEveryStageInOrderAndTheConsoleStaysAsItIs) {
    // 4 KiB hold 512 values of 8 bytes, at a millisecond each about half a second per pass, which
    // gives the wait time to wake. Two buffers make the 8192 bytes of the written entries.
    run_.bufferSize = 4 * kib;
    const auto result = runInChild([this] {
        RecordingObserver observer;
        testsupport::runBenchmarkOnItsOwn<SlowGenerator>({.label = "Slow", .fileName = "slow.dat"},
                                                         2, run_, &observer);
        // The observer lives in the child; its entries go to standard error, which leaves standard
        // output as the run wrote it.
        for (const std::string& event : observer.events) {
            std::fprintf(stderr, "%s\n", event.c_str());
        }
    });
    ASSERT_EQ(result.exitCode, 0);
    const std::string expectedStart =
        "  Slow               " + warmUpThenGenerating + oneWrite + oneWrite;
    EXPECT_EQ(result.standardOutput.substr(0, expectedStart.size()), expectedStart);

    const auto events = testsupport::linesOf(result.standardError);
    // The least there can be: start, passes, one wake and the six closing entries. It is an
    // assertion because the indexing below relies on it.
    ASSERT_GE(events.size(), 9u) << result.standardError;
    EXPECT_EQ(events[0], "start Slow 2");
    EXPECT_EQ(events[1], "passes");
    std::size_t at = 2;
    int lastDone = 0;
    // How often the wait wakes depends on timing, so these entries are held only to a count of
    // passes that does not fall and stays within 2.
    for (; events[at].starts_with("running "); ++at) {
        const int done = std::stoi(events[at].substr(8));
        EXPECT_GE(done, lastDone);
        EXPECT_LE(done, 2);
        lastDone = done;
    }
    EXPECT_GT(at, 2u) << "the wait never woke";
    EXPECT_EQ(
        std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(at), events.end()),
        (std::vector<std::string>{"ended", "written 4096/8192", "paused", "written 8192/8192",
                                  "paused", "end"}));
}

// A buffer larger than one piece of 64 MByte is written in pieces, and the observer hears of each.
TEST_F(BenchmarkRunTest, LargeBuffersAreWrittenInPiecesThatTheObserverHearsOf) {
    // One KiB over the 64 MiB piece: the observer must hear of 67108864 bytes and then of the
    // remaining 1024, 67109888 in all.
    run_.bufferSize = 64 * 1024 * kib + 1 * kib;
    run_.iterations = 1;
    const auto result = runInChild([this] {
        RecordingObserver observer;
        testsupport::runBenchmarkOnItsOwn<PatternGenerator>(
            {.label = "Pattern", .fileName = "pattern.dat"}, 1, run_, &observer);
        for (const std::string& event : observer.events) {
            if (event.starts_with("written")) {
                std::printf("%s\n", event.c_str());
            }
        }
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_NE(
        result.standardOutput.find("\nwritten 67108864/67109888\nwritten 67109888/67109888\n"),
        std::string::npos)
        << result.standardOutput;
    EXPECT_EQ(fs::file_size(file("pattern.dat")), static_cast<std::uintmax_t>(run_.bufferSize));
}

TEST_F(BenchmarkRunTest, MoreThanSixtyFourWorkersAllFinishBeforeTheFileIsWritten) {
    // 130 buffers of 4 KiB make a file of 532480 bytes. A worker still filling its buffer when the
    // writing began could leave bytes other than 0xA5 in its block.
    run_.bufferSize = 4 * kib;
    run_.iterations = 1;
    const auto result = runInChild([this] { runPatterns(130, run_); });
    ASSERT_EQ(result.exitCode, 0);
    const std::string bytes = testsupport::readFile(file("pattern.dat"));
    ASSERT_EQ(bytes.size(), 130 * 4 * kib);
    EXPECT_EQ(bytes.find_first_not_of('\xA5'), std::string::npos);
}

TEST_F(BenchmarkRunTest, TruncatesByDefaultAndAppendsWhenAsked) {
    testsupport::writeFile(file("pattern.dat"), "old");
    // Two runs, so that both the old text and the bytes of an earlier run have to go. Appending
    // below keeps them all: 3 bytes and two buffers of 65536.
    ASSERT_EQ(runInChild([this] { runPatterns(1, run_); }).exitCode, 0);
    ASSERT_EQ(runInChild([this] { runPatterns(1, run_); }).exitCode, 0);
    EXPECT_EQ(testsupport::readFile(file("pattern.dat")), std::string(64 * kib, '\xA5'));

    run_.append = true;
    testsupport::writeFile(file("pattern.dat"), "old");
    ASSERT_EQ(runInChild([this] { runPatterns(1, run_); }).exitCode, 0);
    ASSERT_EQ(runInChild([this] { runPatterns(1, run_); }).exitCode, 0);
    EXPECT_EQ(testsupport::readFile(file("pattern.dat")),
              "old" + std::string(2 * 64 * kib, '\xA5'));
}

TEST_F(BenchmarkRunTest, WithoutMemoryNothingIsStoredOrWritten) {
    run_.writeToMemory = false;
    run_.writeToFile = false;
    const auto result = runInChild([this] { runStamps(2, run_); });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput.find("Schreiben"), std::string::npos);
    EXPECT_FALSE(fs::exists(file("stamp.dat")));
}

TEST_F(BenchmarkRunTest, DummyRunNeverTouchesAFile) {
    const auto result = runInChild([this] {
        // No file name is given, and run_ has the settings with which the other generators write
        // files, so it is the generator that keeps the run from writing. The empty directory rules
        // out a file under any name.
        testsupport::runBenchmarkOnItsOwn<generators::DummyByteGenerator>({.label = "Dummy Byte"},
                                                                          2, run_);
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput.find("Schreiben"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(directory_.path()));
}

TEST_F(BenchmarkRunTest, DirectoryInTheFilesPlaceEndsTheProgramBeforeTheLabel) {
    // A directory cannot be opened for writing. The empty standard output shows that the file is
    // opened before the label is printed.
    fs::create_directory(file("stamp.dat"));
    const auto result = runInChild([this] { runStamps(1, run_); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Öffnen von stamp.dat fehlgeschlagen.\n");
    EXPECT_EQ(result.standardOutput, "");
}

TEST_F(BenchmarkRunTest, FileThatRefusesWritesIsReportedAfterTheResultLine) {
    // /dev/full can be opened but refuses each write as if the disk were full, so the failure
    // comes only in the writing stage, when the passes are measured and their result can still be
    // shown.
    fs::create_symlink("/dev/full", file("stamp.dat"));
    const auto result = runInChild([this] { runStamps(1, run_); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Schreiben von stamp.dat fehlgeschlagen.\n");
    const std::string expectedStart = "  Stamp              " + warmUpThenGenerating + oneWrite;
    ASSERT_EQ(result.standardOutput.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(
        std::regex_match(result.standardOutput.substr(expectedStart.size()), resultLinePattern));
}

// Another program writing the file holds its lock: the run ends before its label, and the
// other program's bytes stay as they are, appended to or not.
TEST_F(BenchmarkRunTest, FileThatAnotherProgramWritesEndsTheRunBeforeAnyByteChanges) {
    testsupport::writeFile(file("stamp.dat"), "the other program's bytes");
    platform::OutputFile other;
    // Holds the lock in the test's own process while the child tries to open the file, so `other`
    // must live until the loop ends.
    ASSERT_EQ(other.open(file("stamp.dat").string(), true),
              platform::OutputFile::OpenResult::opened);
    // Without append the run would empty the file, and that must not happen before it holds the
    // lock.
    for (const bool append : {false, true}) {
        run_.append = append;
        const auto result = runInChild([this] { runStamps(1, run_); });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError,
                  "FEHLER: stamp.dat wird bereits von einem anderen Prozess geschrieben.\n");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(testsupport::readFile(file("stamp.dat")), "the other program's bytes");
    }
}

// The seed source has no seed for any worker, or for every other: each worker that meets it ends
// with the failure, the others measure on, and the run, once every worker has ended, ends the
// program with one line however many failed. Its file has been emptied, nothing written to it.
TEST_F(BenchmarkRunTest, WorkersWithoutSeedsEndTheProgramWithOneLineOnceAllHaveEnded) {
    for (const int everyNth : {1, 2}) {
        hooks_.failSeeds(everyNth);
        const auto result = runInChild([this] { runPatterns(8, run_); });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError,
                  "FEHLER: Die Zufallsquelle des Systems liefert keine Startwerte.\n");
        // A line end closes the status line in place of a result, and no "Schreiben ..." appears.
        EXPECT_EQ(result.standardOutput, "  Pattern            " + warmUpThenGenerating + "\n");
        EXPECT_EQ(testsupport::readFile(file("pattern.dat")), "");
    }
}

// Generators whose sources fail for two reasons: the first two built name one source each.
std::atomic<int> sourcesBuilt{0};
class TwoFailingSources final : public generators::AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    TwoFailingSources() {
        seed();
        // Case 0 has no break: it relies on failGeneratorSource not returning, or it would run on
        // into case 1.
        switch (sourcesBuilt++) {
            case 0:
                generators::failGeneratorSource("die erste Quelle");
            case 1:
                generators::failGeneratorSource("die zweite Quelle");
            default:
                break;
        }
    }
    std::uint8_t next() override { return 0; }
};

// Workers that fail for different reasons say each reason once, one line each, in no order of
// their own.
TEST_F(BenchmarkRunTest, WorkersFailingForTwoReasonsGiveOneLineForEach) {
    const auto result = runInChild([this] {
        // Set back inside the child, so that the count starts with this run.
        sourcesBuilt = 0;
        testsupport::runBenchmarkOnItsOwn<TwoFailingSources>(
            {.label = "Two", .fileName = "two.dat"}, 4, run_);
    });
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> lines = testsupport::linesOf(result.standardError);
    ASSERT_EQ(lines.size(), 2u) << result.standardError;
    // A set, because the order of the lines may change from run to run; two entries mean two
    // different lines.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 2u) << result.standardError;
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.rfind("FEHLER: ", 0) == 0) << line;
    }
}

void limitAddressSpace(rlim_t bytes) {
    // Sets the hard limit with the soft one, and an unprivileged process cannot raise it again, so
    // this belongs in a child.
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(BenchmarkRunTest, BufferThatCannotBeAllocatedEndsTheProgramCleanly) {
    if (testsupport::underSanitizer) {
        GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
    }
    // 1 GiB against a limit of 512 MiB, so the allocation fails however little else is in use. The
    // empty output shows that the buffers are taken before the label is printed.
    run_.bufferSize = std::int64_t{1} << 30;
    const auto result = runInChild([this] {
        limitAddressSpace(std::uint64_t{512} << 20);
        runStamps(1, run_);
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "FEHLER: Puffer von 1024 MByte für Thread 0 nicht verfügbar.\n");
    EXPECT_EQ(result.standardOutput, "");
}

TEST_F(BenchmarkRunTest, ThreadThatCannotBeCreatedEndsTheProgramCleanly) {
    if (testsupport::underSanitizer) {
        GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
    }
    // Without buffers it is the stacks that use up the address space, so the failure falls on
    // creating a thread. At the usual 8 MiB a stack, 512 MiB hold fewer than 64 of the 1000 asked
    // for.
    run_.writeToMemory = false;
    run_.writeToFile = false;
    const auto result = runInChild([this] {
        // Each thread reserves its stack; the limit leaves room for a few dozen at most.
        limitAddressSpace(std::uint64_t{512} << 20);
        runStamps(1000, run_);
    });
    EXPECT_EQ(result.exitCode, 1);
    // Which thread fails depends on what else is mapped, so its number is left open.
    EXPECT_TRUE(std::regex_match(
        result.standardError, std::regex("FEHLER: Erzeugen von Thread [0-9]+ fehlgeschlagen.\n")))
        << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
}

}  // namespace
