#include "tarvix/bench/benchmark_run.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/dummy_byte_generator.h"
#include "platform/output_file.h"
#include "platform/system_info.h"
#include "support/child.h"
#include "support/cpus.h"
#include "support/process.h"
#include "support/result_line.h"
#include "support/sanitizers.h"
#include "support/test_hooks.h"

namespace {

// Every value is the number of the logical processor the worker was pinned to, so a file shows
// which worker wrote which block and where each worker ran.
class ProcessorStampGenerator final
    : public generators::AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    ProcessorStampGenerator() : stamp_(logicalProcessorOfThisThread()) { seed(); }
    std::uint32_t next() override { return stamp_; }

  private:
    static std::uint32_t logicalProcessorOfThisThread() {
        const std::vector<int> cpus = testsupport::allowedCpus(getpid());
        const int cpu = sched_getcpu();
        for (std::size_t i = 0; i < cpus.size(); ++i) {
            if (cpus[i] == cpu) {
                return static_cast<std::uint32_t>(i);
            }
        }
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

// The runs of the two generators above, under labels and files of their own.
tarvix::RunResult runStamps(std::int32_t workers, const tarvix::RunSettings& run) {
    return tarvix::runBenchmark<ProcessorStampGenerator>("Stamp", "stamp.dat", workers, run);
}

tarvix::RunResult runPatterns(std::int32_t workers, const tarvix::RunSettings& run) {
    return tarvix::runBenchmark<PatternGenerator>("Pattern", "pattern.dat", workers, run);
}

using testsupport::runInChild;
namespace fs = std::filesystem;

constexpr std::int64_t kib = 1024;

class BenchmarkRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDirectory_ = fs::current_path();
        fs::current_path(directory_.path());
        hooks_.shortenWarmUp();
        run_.bufferSize = 64 * kib;
        run_.iterations = 2;
    }
    void TearDown() override { fs::current_path(previousDirectory_); }

    fs::path file(const char* name) const { return directory_.path() / name; }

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

const std::string warmUpThenGenerating =
    "Warm-up ..." + std::string(11, '\b') + "Generieren ..." + std::string(14, '\b');
const std::string oneWrite = "Schreiben ..." + std::string(13, '\b');
const std::regex resultLinePattern(testsupport::resultLineShape + "\n");

TEST_F(BenchmarkRunTest, ConsoleShowsLabelStatusTextsAndResultInOneLine) {
    const auto result = runInChild([this] { runStamps(2, run_); });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string expectedStart =
        "  Stamp              " + warmUpThenGenerating + oneWrite + oneWrite;
    ASSERT_EQ(result.standardOutput.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(
        std::regex_match(result.standardOutput.substr(expectedStart.size()), resultLinePattern))
        << result.standardOutput;
}

TEST_F(BenchmarkRunTest, FileHoldsEveryWorkersBufferInWorkerOrder) {
    const auto cpus = testsupport::allowedCpus();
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
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(cpus[0], &two);
        CPU_SET(cpus[1], &two);
        sched_setaffinity(0, sizeof two, &two);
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

TEST_F(BenchmarkRunTest, MoreThanSixtyFourWorkersAllFinishBeforeTheFileIsWritten) {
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
        tarvix::runBenchmark<generators::DummyByteGenerator>("Dummy Byte", {}, 2, run_);
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput.find("Schreiben"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(directory_.path()));
}

TEST_F(BenchmarkRunTest, DirectoryInTheFilesPlaceEndsTheProgramBeforeTheLabel) {
    fs::create_directory(file("stamp.dat"));
    const auto result = runInChild([this] { runStamps(1, run_); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Öffnen von stamp.dat fehlgeschlagen.\n");
    EXPECT_EQ(result.standardOutput, "");
}

TEST_F(BenchmarkRunTest, FileThatRefusesWritesIsReportedAfterTheResultLine) {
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
    ASSERT_EQ(other.open(file("stamp.dat").string(), true),
              platform::OutputFile::OpenResult::opened);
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
        EXPECT_EQ(result.standardOutput, "  Pattern            " + warmUpThenGenerating + "\n");
        EXPECT_EQ(testsupport::readFile(file("pattern.dat")), "");
    }
}

void limitAddressSpace(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(BenchmarkRunTest, BufferThatCannotBeAllocatedEndsTheProgramCleanly) {
    if (testsupport::underSanitizer) {
        GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
    }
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
    run_.writeToMemory = false;
    run_.writeToFile = false;
    const auto result = runInChild([this] {
        // Each thread reserves its stack; the limit leaves room for a few dozen at most.
        limitAddressSpace(std::uint64_t{512} << 20);
        runStamps(1000, run_);
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(std::regex_match(
        result.standardError, std::regex("FEHLER: Erzeugen von Thread [0-9]+ fehlgeschlagen.\n")))
        << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
}

}  // namespace
