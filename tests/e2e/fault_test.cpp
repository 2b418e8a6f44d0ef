// The real tarvix program where its files cannot be opened or written, in a read-only directory,
// with existing files to append to, and asked for more memory than the machine has. Each case
// checks the exit code, the exact error line, and that what came before stayed whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>

#include "mounted_limits.h"
#include "paused_call.h"
#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using e2e::oneMByte;
using e2e::physicalMByte;
using testsupport::entriesIn;
using testsupport::PrintTo;
using testsupport::runText;
using testsupport::withResultsMasked;

struct WrittenRun {
    const std::string& label;
    const char* fileName;
};

// The runs that write files, in the program's order.
const std::vector<WrittenRun> writtenRuns{{e2e::marsagliaLabel, "mwc.dat"},
                                          {e2e::mcgLabel, "mcg.dat"},
                                          {e2e::mersenneTwisterLabel, "mt.dat"}};

enum class Fault { directoryInItsPlace, refusesWrites };

struct FileFault {
    const char* name;
    Fault fault;
    std::size_t run;  // index into writtenRuns
};

class FileFaultTest : public e2e::ProgramTest, public ::testing::WithParamInterface<FileFault> {};

// A file that cannot be opened ends the program before the first run, whichever run it belongs
// to: nothing printed, no file made. A file that cannot be written ends it after that run's
// result line; the runs before it complete with whole files, and no later run starts or leaves
// a file.
TEST_P(FileFaultTest, EndsTheProgramAtThatFileAndKeepsTheEarlierOnes) {
    const FileFault& c = GetParam();
    const std::string faultyFile = writtenRuns[c.run].fileName;
    if (c.fault == Fault::directoryInItsPlace) {
        fs::create_directory(file(faultyFile));
    } else {
        fs::create_symlink("/dev/full", file(faultyFile));
    }

    const auto result = run({"-n", "1", "-i", "1"});

    EXPECT_EQ(result.exitCode, 1);
    if (c.fault == Fault::directoryInItsPlace) {
        EXPECT_EQ(result.standardError, "FEHLER: Öffnen von " + faultyFile + " fehlgeschlagen.\n");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_TRUE(fs::is_empty(file(faultyFile)));
        EXPECT_EQ(entriesIn(directory_.path()), 1u) << "no other file";
        return;
    }
    EXPECT_EQ(result.standardError, "FEHLER: Schreiben von " + faultyFile + " fehlgeschlagen.\n");
    std::string expectedOutput = runText(e2e::dummyByteLabel, 0);
    for (std::size_t i = 0; i <= c.run; ++i) {
        expectedOutput += runText(writtenRuns[i].label, 1);
    }
    EXPECT_EQ(withResultsMasked(result.standardOutput), expectedOutput);
    for (std::size_t i = 0; i < c.run; ++i) {
        EXPECT_EQ(fs::file_size(file(writtenRuns[i].fileName)), oneMByte);
    }
    EXPECT_EQ(fs::read_symlink(file(faultyFile)), "/dev/full");
    EXPECT_EQ(entriesIn(directory_.path()), c.run + 1) << "no file of a later run";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileFaultTest,
    ::testing::Values(FileFault{"DirectoryNamedMwc", Fault::directoryInItsPlace, 0},
                      FileFault{"MwcOnDevFull", Fault::refusesWrites, 0},
                      FileFault{"DirectoryNamedMt", Fault::directoryInItsPlace, 2},
                      FileFault{"MtOnDevFull", Fault::refusesWrites, 2}),
    testsupport::caseName);

class ReadOnlyDirectoryTest : public e2e::ProgramTest {
  protected:
    // Root passes every permission check, so for root the directory becomes read-only through a
    // read-only bind mount of itself, in a mount namespace that only the program sees.
    testsupport::ProcessResult runInReadOnlyDirectory(const std::vector<std::string>& arguments) {
        if (geteuid() != 0) {
            fs::permissions(
                directory_.path(),
                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
            return run(arguments);
        }
        const std::string script =
            "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" || exit 125\n"
            "cd \"$1\" && shift && exec \"$@\"";
        std::vector<std::string> words{
            "--mount", "/bin/sh", "-c", script, "sh", directory_.path().string(), TARVIX_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        testsupport::ProcessOptions options = this->options();
        options.workingDirectory.clear();
        return testsupport::runProcess(unshare, words, options);
    }

    static bool canMountReadOnly() {
        return fs::exists(unshare) &&
               testsupport::runProcess(unshare, {"--mount", "/bin/true"}).exitCode == 0;
    }

    static constexpr const char* unshare = "/usr/bin/unshare";
};

TEST_F(ReadOnlyDirectoryTest, FirstFileThatCannotBeCreatedEndsTheProgram) {
    if (geteuid() == 0 && !canMountReadOnly()) {
        GTEST_SKIP() << "needs unshare --mount, which root may not use here: no way to "
                        "make the directory read-only for this process";
    }
    const auto result = runInReadOnlyDirectory({"-n", "1", "-i", "1"});
    ASSERT_NE(result.exitCode, 125) << "the read-only bind mount failed: " << result.standardError;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Öffnen von mwc.dat fehlgeschlagen.\n");
    EXPECT_EQ(result.standardOutput, "") << "refused before the first run";
    EXPECT_TRUE(fs::is_empty(directory_.path()));
}

using AppendTest = e2e::ProgramTest;

TEST_F(AppendTest, EveryFileKeepsItsOldBytesAndGetsTheNewBlockBehindThem) {
    std::vector<std::string> oldContents;
    for (const WrittenRun& writtenRun : writtenRuns) {
        oldContents.push_back(std::string(1000, writtenRun.fileName[1]) + writtenRun.fileName);
        testsupport::writeFile(file(writtenRun.fileName), oldContents.back());
    }
    testsupport::writeFile(file("notes.txt"), "not ours");

    const auto result = run({"-n", "1", "-i", "1", "--append"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(withResultsMasked(result.standardOutput), e2e::runsText(1));
    for (std::size_t i = 0; i < writtenRuns.size(); ++i) {
        const std::string bytes = testsupport::readFile(file(writtenRuns[i].fileName));
        ASSERT_EQ(bytes.size(), oldContents[i].size() + oneMByte) << writtenRuns[i].fileName;
        EXPECT_EQ(bytes.substr(0, oldContents[i].size()), oldContents[i]);
        // The congruential generator seeded with 0 yields zero bytes, one seed in 256, so only
        // the other files must show values.
        if (std::string_view(writtenRuns[i].fileName) != "mcg.dat") {
            EXPECT_NE(bytes.find_first_not_of('\0', oldContents[i].size()), std::string::npos)
                << "the new block of " << writtenRuns[i].fileName << " holds no values";
        }
    }
    EXPECT_EQ(testsupport::readFile(file("notes.txt")), "not ours");
}

struct MemoryRequest {
    const char* name;
    std::vector<std::string> arguments;
    std::string standardError;
};

std::string beyondPhysicalMemory(std::int64_t threads, std::int64_t mbytePerThread) {
    return "FEHLER: " + std::to_string(threads) + " x " + std::to_string(mbytePerThread) +
           " MByte übersteigen den Arbeitsspeicher von " + std::to_string(physicalMByte()) +
           " MByte.\n";
}

// The available memory and the cgroup are faked to leave the physical memory the smallest
// limit, whatever the machine is running besides.
class MemoryRequestTest : public e2e::MountedLimitsTest,
                          public ::testing::WithParamInterface<MemoryRequest> {};

// Refused before the first run opens a file or allocates anything: no label, no file.
TEST_P(MemoryRequestTest, BeyondPhysicalMemoryIsRefusedBeforeAnyRun) {
    const MemoryRequest& c = GetParam();
    const auto result = runOn(e2e::FakeLimits{}, c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(fs::is_empty(directory_.path()));
}

// Built by appending: g++ 12 at -O3 takes "1" + text for an overlapping copy and warns.
const std::string thousandsOfDigits = std::string("1").append(4000, '0');

INSTANTIATE_TEST_SUITE_P(
    Requests, MemoryRequestTest,
    ::testing::Values(
        MemoryRequest{"OneBufferLargerThanMemory",
                      {"-n", std::to_string(physicalMByte() + 1)},
                      beyondPhysicalMemory(1, physicalMByte() + 1)},
        MemoryRequest{"FourBuffersThatFitOnlyOneByOne",
                      {"-t", "4", "-n", std::to_string(physicalMByte() / 4 + 1)},
                      beyondPhysicalMemory(4, physicalMByte() / 4 + 1)},
        // Numbers of thousands of digits are read as the largest 32-bit value.
        MemoryRequest{"SizeOfThousandsOfDigits",
                      {"-n", thousandsOfDigits},
                      beyondPhysicalMemory(1, 2'147'483'647)},
        // So many threads no system lets one process have; the faked kernel.pid_max says so.
        MemoryRequest{"ThreadCountOfThousandsOfDigits",
                      {"-n", "1", "--threads=" + thousandsOfDigits},
                      "FEHLER: 2147483647 Threads übersteigen die Höchstzahl von 32768 Threads "
                      "(kernel.pid_max).\n"}),
    testsupport::caseName);

using FailingCloseTest = e2e::ProgramTest;

// A local file system never fails a close, but one that writes back late (a network's, a full
// disk behind a cache) may report the lost bytes only there: the call ends with the file's
// Schreiben line after every run, not with exit code 0.
TEST_F(FailingCloseTest, OfARunFileEndsTheCallWithItsSchreibenLine) {
    e2e::PausedCall call(directory_.path(),
                         {{"-n", "1", "-i", "1"}, "", {{"TARVIX_FAILING_CLOSE", "mt.dat"}}, false});
    const int status = call.status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(call.standardError(), "FEHLER: Schreiben von mt.dat fehlgeschlagen.\n");
    EXPECT_EQ(withResultsMasked(call.standardOutput()), e2e::runsText(1));
}

}  // namespace
