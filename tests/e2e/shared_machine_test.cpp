// The real tarvix program on a machine it shares: memory and thread limits that others set or
// use up, another instance writing the same files, file size limits, readers that go away and
// standard output that cannot be written. Every case ends with a German error line and exit code
// 1, or with files that each hold one instance's whole output; none ends by a signal.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mounted_limits.h"
#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using e2e::FakeLimits;
using e2e::oneMByte;
using testsupport::PrintTo;
using testsupport::runText;
using testsupport::withResultsMasked;

struct LimitCase {
    const char* name;
    FakeLimits limits;
    std::vector<std::string> arguments;
    std::string standardError;
    // Tasks that the user of FakeLimits::user runs besides the program.
    int otherTasksOfTheUser = 0;
};

// The tasks that a run takes beside its workers: the program's main thread, and under
// ThreadSanitizer the run time's background thread, which starts with the first worker, after the
// program has checked its limits.
constexpr int runTimeTasks = testsupport::underThreadSanitizer ? 1 : 0;

// `tasks` tasks of `user`, running while the object lives: a program that takes on the user's id,
// starts its threads and waits until the object closes its standard input.
class TasksOfAUser {
  public:
    TasksOfAUser(uid_t user, int tasks) {
        const std::string id = std::to_string(user);
        const std::string count = std::to_string(tasks);
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            execl("/usr/bin/setpriv", "setpriv", ("--reuid=" + id).c_str(),
                  ("--regid=" + id).c_str(), "--clear-groups", WAITING_TASKS, count.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        char line[16] = {};
        running_ = child_ > 0 && read(output[0], line, sizeof line) > 0;
        close(output[0]);
    }
    ~TasksOfAUser() {
        close(input_);
        if (child_ > 0) {
            waitpid(child_, nullptr, 0);
        }
    }
    TasksOfAUser(const TasksOfAUser&) = delete;
    TasksOfAUser& operator=(const TasksOfAUser&) = delete;

    bool running() const { return running_; }

  private:
    pid_t child_ = -1;
    int input_ = -1;
    bool running_ = false;
};

FakeLimits cgroupOf(unsigned long long limitMiB, unsigned long long usageMiB) {
    FakeLimits limits;
    limits.cgroupLimitMiB = limitMiB;
    limits.cgroupUsageMiB = usageMiB;
    return limits;
}

FakeLimits availableMemoryOf(unsigned long long mebibytes) {
    FakeLimits limits;
    limits.availableMiB = mebibytes;
    return limits;
}

FakeLimits processLimitOf(const char* processes) {
    FakeLimits limits;
    limits.processLimit = processes;
    return limits;
}

// RLIMIT_NPROC for the program run as a user of the test's own: root is not bound by it.
FakeLimits processLimitOfAnotherUser(const char* processes) {
    FakeLimits limits = processLimitOf(processes);
    limits.user = e2e::userOfThisTest();
    return limits;
}

class SystemLimitTest : public e2e::MountedLimitsTest,
                        public ::testing::WithParamInterface<LimitCase> {};

// Refused before the first run: nothing printed, no file created, no other file changed.
TEST_P(SystemLimitTest, RefusesBeforeAnyRunAndNamesTheLimit) {
    const LimitCase& c = GetParam();
    if (const auto reason =
            c.limits.user ? whyTheProgramCannotRunAsItsUser(c.limits) : std::nullopt) {
        GTEST_SKIP() << *reason;
    }
    std::optional<TasksOfAUser> others;
    if (c.otherTasksOfTheUser > 0) {
        others.emplace(*c.limits.user, c.otherTasksOfTheUser);
        ASSERT_TRUE(others->running()) << "the user's other tasks do not run";
    }
    testsupport::writeFile(file("mwc.dat"), "an earlier run's bytes");
    const auto result = runOn(c.limits, c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), 1u);
    EXPECT_EQ(testsupport::readFile(file("mwc.dat")), "an earlier run's bytes");
}

// Half the machine's memory as available, and buffers that take just more than that.
const auto halfOfMemory = static_cast<unsigned long long>(e2e::physicalMByte() / 2);
const unsigned long long fifteenthBeyondHalf = halfOfMemory / 15 + 1;

INSTANTIATE_TEST_SUITE_P(
    SharedMachine, SystemLimitTest,
    ::testing::Values(
        LimitCase{"CgroupOf512MiB",
                  cgroupOf(512, 40),
                  {"-n", "300", "-t", "2", "-i", "1"},
                  "FEHLER: 2 x 300 MByte übersteigen den freien Speicher der cgroup von 472 "
                  "MByte.\n"},
        LimitCase{"MemoryOthersAreUsing",
                  availableMemoryOf(halfOfMemory),
                  {"-t", "15", "-n", std::to_string(fifteenthBeyondHalf)},
                  "FEHLER: 15 x " + std::to_string(fifteenthBeyondHalf) +
                      " MByte übersteigen den verfügbaren Arbeitsspeicher von " +
                      std::to_string(halfOfMemory) + " MByte.\n"},
        LimitCase{"RecordsWithoutMemoryInATightCgroup",
                  cgroupOf(41, 40),
                  {"--no-write-to-memory", "-t", "16384"},
                  "FEHLER: Verwaltungsdaten von 16384 Threads (515 MByte) übersteigen den freien "
                  "Speicher der cgroup von 1 MByte.\n"},
        // Each worker keeps the times of up to 2^20 passes for the result files, and for the
        // JSON where its stream began (10 KiB for a Mersenne Twister's state, held twice).
        LimitCase{"PassTimesForTheResultFiles",
                  availableMemoryOf(2000),
                  {"-n", "1", "-t", "200", "-i", "2000000000", "--no-write-to-memory", "--json",
                   "r.json"},
                  "FEHLER: Verwaltungsdaten von 200 Threads (4809 MByte) übersteigen den "
                  "verfügbaren Arbeitsspeicher von 2000 MByte.\n"},
        // 256 counts of 100 threads: the record of their Mersenne Twister's start states and
        // the document made of it take what the runs themselves never do.
        LimitCase{
            "TheRecordOfManyCountsOfManyThreads", availableMemoryOf(1000),
            [] {
                std::vector<std::string> words{
                    "-n",     "1",     "-i", "1", "--generators", "mt", "--no-write-to-memory",
                    "--json", "r.json"};
                for (int count = 0; count < 256; ++count) {
                    words.insert(words.end(), {"-t", "100"});
                }
                return words;
            }(),
            "FEHLER: Verwaltungsdaten von 100 Threads (5 MByte) und die Ergebnisse der "
            "Läufe (1600 MByte) übersteigen den verfügbaren Arbeitsspeicher von 1000 "
            "MByte.\n"},
        LimitCase{"ThreeHundredMillionThreadsWithoutMemory",
                  FakeLimits{},
                  {"--no-write-to-memory", "-t", "300000000"},
                  "FEHLER: 300000000 Threads übersteigen die Höchstzahl von 32768 Threads "
                  "(kernel.pid_max).\n"},
        LimitCase{"ThreadsBeyondThreadsMax",
                  [] {
                      FakeLimits limits;
                      limits.threadsMax = "100";
                      return limits;
                  }(),
                  {"-n", "1", "-t", "101"},
                  "FEHLER: 101 Threads übersteigen die Höchstzahl von 100 Threads "
                  "(kernel.threads-max).\n"},
        // RLIMIT_NPROC counts the program's own tasks among the user's.
        LimitCase{"ThreadsBeyondTheProcessLimit",
                  processLimitOfAnotherUser("100"),
                  {"-n", "1", "-t", "100"},
                  "FEHLER: 100 Threads übersteigen die Höchstzahl von 99 Threads (RLIMIT_NPROC: "
                  "100 je Benutzer, davon belegt: 1).\n"},
        // and every other task of the user's, so that the largest count is refused before the
        // runs of the first count touch a file.
        LimitCase{"LateThreadCountBeyondWhatTheUsersTasksLeave",
                  processLimitOfAnotherUser("60"),
                  {"-n", "1", "-i", "1", "-t", "1", "-t", "40"},
                  "FEHLER: 40 Threads übersteigen die Höchstzahl von 26 Threads (RLIMIT_NPROC: 60 "
                  "je Benutzer, davon belegt: 34).\n",
                  33},
        // The largest count decides before the runs of the first count touch a file.
        LimitCase{"LateThreadCountBeyondMemory",
                  availableMemoryOf(1000),
                  {"-n", "200", "-t", "1", "-t", "200"},
                  "FEHLER: 200 x 200 MByte übersteigen den verfügbaren Arbeitsspeicher von 1000 "
                  "MByte.\n"},
        LimitCase{"LateThreadCountBeyondThreadsMax",
                  [] {
                      FakeLimits limits;
                      limits.threadsMax = "100";
                      return limits;
                  }(),
                  {"-n", "1", "-i", "1", "-t", "1", "-t", "4", "-t", "101", "-t", "2"},
                  "FEHLER: 101 Threads übersteigen die Höchstzahl von 100 Threads "
                  "(kernel.threads-max).\n"}),
    testsupport::caseName);

using WithinLimitsTest = e2e::MountedLimitsTest;

// Up to the limits the runs take place as always.
TEST_F(WithinLimitsTest, RunsThatFitTheCgroupRunAsUsual) {
    const auto result = runOn(cgroupOf(512, 40), {"-n", "100", "-t", "2", "-i", "1"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(withResultsMasked(result.standardOutput), e2e::runsText(2));
    EXPECT_EQ(fs::file_size(file("mwc.dat")), 200 * oneMByte);
}

// Exactly as many threads as RLIMIT_NPROC leaves beside the user's 33 other tasks and the
// program's own (less the run time's): the kernel creates every one of them.
TEST_F(WithinLimitsTest, ThreadsUpToWhatTheUsersTasksLeaveRunAsUsual) {
    const FakeLimits limits = processLimitOfAnotherUser("60");
    if (const auto reason = whyTheProgramCannotRunAsItsUser(limits)) {
        GTEST_SKIP() << *reason;
    }
    const TasksOfAUser others(*limits.user, 33);
    ASSERT_TRUE(others.running()) << "the user's other tasks do not run";
    const std::string threads = std::to_string(60 - 33 - 1 - runTimeTasks);
    const auto result =
        runOn(limits, {"-n", "1", "-i", "1", "--no-write-to-memory", "-t", threads});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
}

// The kernel does not bind root by RLIMIT_NPROC, so neither does the program.
TEST_F(WithinLimitsTest, RootRunsMoreThreadsThanTheProcessLimit) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the case is what root may do";
    }
    const auto result =
        runOn(processLimitOf("4"), {"-n", "1", "-i", "1", "--no-write-to-memory", "-t", "8"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
}

using OneWriterTest = e2e::ProgramTest;

// Another program holds mwc.dat's lock: the call is refused before its first run, and the file
// keeps every byte.
TEST_F(OneWriterTest, AFileThatAnotherProgramWritesIsLeftAsItIs) {
    for (const bool append : {false, true}) {
        testsupport::writeFile(file("mwc.dat"), "the other program's bytes");
        const int other = open(file("mwc.dat").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX), 0);
        std::vector<std::string> arguments{"-n", "1", "-i", "1"};
        if (append) {
            arguments.push_back("--append");
        }

        const auto result = run(arguments);
        close(other);

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError,
                  "FEHLER: mwc.dat wird bereits von einem anderen Prozess geschrieben.\n");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(testsupport::readFile(file("mwc.dat")), "the other program's bytes");
        EXPECT_EQ(testsupport::entriesIn(directory_.path()), 1u) << "no later run's file";
    }
}

struct WriteFailure {
    const char* name;
    bool mwcIsAFifo;
    const char* shellPrefix;
    std::vector<std::string> arguments;
};

class WriteFailureTest : public e2e::ProgramTest,
                         public ::testing::WithParamInterface<WriteFailure> {};

// A write to mwc.dat fails for a reason that would otherwise end the program by a signal
// (SIGXFSZ, SIGPIPE): the program reports the failed write after the run's result line and
// ends there with exit code 1.
TEST_P(WriteFailureTest, EndsTheProgramWithTheWriteErrorInsteadOfASignal) {
    const WriteFailure& c = GetParam();
    if (c.mwcIsAFifo) {
        ASSERT_EQ(mkfifo(file("mwc.dat").c_str(), 0600), 0);
    }
    testsupport::ProcessOptions options = this->options();
    options.shellPrefix = c.shellPrefix;
    const auto result = testsupport::runProcess(TARVIX_PROGRAM, c.arguments, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Schreiben von mwc.dat fehlgeschlagen.\n");
    EXPECT_EQ(withResultsMasked(result.standardOutput),
              runText(e2e::dummyByteLabel, 0) + runText(e2e::marsagliaLabel, 1));
    EXPECT_FALSE(fs::exists(file("mcg.dat"))) << "no later run";
    if (!c.mwcIsAFifo) {
        EXPECT_LT(fs::file_size(file("mwc.dat")), 2 * oneMByte);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SharedMachine, WriteFailureTest,
    ::testing::Values(
        // 1500 blocks are less than 2 MByte, whether the shell counts blocks of 512 or 1024.
        WriteFailure{"FileSizeLimit", false, "ulimit -f 1500 &&", {"-n", "2", "-i", "1"}},
        WriteFailure{"FifoWhoseReaderStopsAfter1000Bytes",
                     true,
                     "head -c 1000 mwc.dat >read.dat &",
                     {"-n", "1", "-i", "1"}}),
    testsupport::caseName);

struct LostOutputCase {
    const char* name;
    const char* redirection;  // of standard output, before the program starts
    std::vector<std::string> arguments;
};

class LostOutputTest : public e2e::ProgramTest,
                       public ::testing::WithParamInterface<LostOutputCase> {};

// The first result line cannot be written: the program ends there with the error on standard
// error, before any file; the help text alike.
TEST_P(LostOutputTest, EndsWithExitCodeOneAndSaysSo) {
    const LostOutputCase& c = GetParam();
    testsupport::ProcessOptions options = this->options();
    options.shellPrefix = std::string("exec ") + c.redirection + ";";
    const auto result = testsupport::runProcess(TARVIX_PROGRAM, c.arguments, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Ausgabe fehlgeschlagen.\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(fs::is_empty(directory_.path()));
}

INSTANTIATE_TEST_SUITE_P(
    SharedMachine, LostOutputTest,
    ::testing::Values(LostOutputCase{"RunsIntoDevFull", ">/dev/full", {"-n", "1", "-i", "1"}},
                      LostOutputCase{"RunsIntoClosedOutput", ">&-", {"-n", "1", "-i", "1"}},
                      LostOutputCase{"HelpIntoDevFull", ">/dev/full", {"-h"}},
                      LostOutputCase{"HelpIntoClosedOutput", ">&-", {"--help"}}),
    testsupport::caseName);

}  // namespace
