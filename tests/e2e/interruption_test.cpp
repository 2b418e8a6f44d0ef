// The real tarvix program interrupted in the middle of a call, by a signal or by a file that
// refuses writes: the result files hold whole documents of every run that has finished, and the
// call ends as it always did, by the signal or with exit code 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "mounted_limits.h"
#include "paused_call.h"
#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PrintTo;

// The rows of a CSV result file: its lines that begin with a thread count.
std::size_t rowsOf(const std::string& csv) {
    std::size_t rows = 0;
    for (const std::string& line : testsupport::linesOf(csv)) {
        rows += !line.empty() && line[0] >= '0' && line[0] <= '9' ? 1 : 0;
    }
    return rows;
}

class InterruptedCall : public e2e::ProgramTest {
  protected:
    // The names of the benchmarks in the JSON file, one a line, as Python's JSON reader finds
    // them: only a whole document gives any.
    std::string benchmarksInJson() const {
        const auto result = testsupport::runProcess(
            TARVIX_PYTHON, {"-c",
                            "import json, sys\n"
                            "for b in json.load(open(sys.argv[1]))['benchmarks']: print(b['name'])",
                            file("r.json").string()});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return result.standardOutput;
    }

    // The names of the first `count` runs of one thread, one a line.
    static std::string firstBenchmarks(std::size_t count) {
        std::string names;
        const auto runs = testsupport::expectedRuns(testsupport::onThisMachine(false, false));
        for (std::size_t i = 0; i < count; ++i) {
            names += runs[i].label + "/threads:1\n";
        }
        return names;
    }

    void expectNoReplacementLeftBehind() const {
        for (const auto& entry : fs::directory_iterator(directory_.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".tarvix-"), std::string::npos)
                << entry.path();
        }
    }
};

struct Interruption {
    const char* name;
    int signal;
    // The runs that have finished, and are in the result files, when the signal comes.
    std::size_t finishedRuns;
    // Whether it comes while the next run's workers make their passes, rather than in its
    // warm-up; the passes of that case take seconds.
    bool whileWorkersPass = false;
};

class SignalTest : public InterruptedCall, public ::testing::WithParamInterface<Interruption> {
  protected:
    // Starts the program, waits until r.csv holds `rows` rows (and, `whileWorkersPass`, until the
    // next run shows "Generieren ..."), sends `signal`, and returns how the program ended
    // (waitpid's status).
    int interruptAfter(std::size_t rows, int signal, bool whileWorkersPass,
                       const std::vector<std::string>& arguments) {
        std::vector<std::string> words{TARVIX_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string output = file("out.txt").string();
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(directory_.path().c_str()) != 0) {
                _exit(126);
            }
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            // A caller may have left the signal ignored; the program is to meet it as a shell's
            // foreground job does.
            std::signal(signal, SIG_DFL);
            execv(argv[0], argv.data());
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        const auto waiting = [&] {
            if (rowsOf(testsupport::readFile(file("r.csv"))) < rows) {
                return true;
            }
            const std::string shown = testsupport::readFile(file("out.txt"));
            return whileWorkersPass &&
                   shown.find("Generieren ...", shown.rfind('\n') + 1) == std::string::npos;
        };
        while (waiting() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
};

// The signal ends the call at once and by itself, while the workers are still passing too. The
// result files hold every finished run; the finished runs' files are whole, the running one's may
// be cut short, and a later run's file, which the call made before its first run, is gone again.
TEST_P(SignalTest, EndsTheCallByTheSignalWithEveryFinishedRunInTheResultFiles) {
    const Interruption& c = GetParam();
    // 60 passes of 16 MByte take the Marsaglia run's workers more than half a second.
    const std::string mbyte = c.whileWorkersPass ? "16" : "1";
    const int status = interruptAfter(
        c.finishedRuns, c.signal, c.whileWorkersPass,
        {"-n", mbyte, "-i", c.whileWorkersPass ? "60" : "1", "--json", "r.json", "--csv", "r.csv"});

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    // The signal follows the rows at once; should the test itself have been held up meanwhile,
    // more runs may have finished, and everything below holds for as many as did.
    const std::size_t finished = rowsOf(testsupport::readFile(file("r.csv")));
    EXPECT_GE(finished, c.finishedRuns);
    EXPECT_EQ(benchmarksInJson(), firstBenchmarks(finished));
    const std::string output =
        testsupport::withResultsMasked(testsupport::readFile(file("out.txt")));
    std::size_t resultLines = 0;
    for (auto at = output.find("<result>"); at != std::string::npos;
         at = output.find("<result>", at + 1)) {
        ++resultLines;
    }
    EXPECT_EQ(resultLines, finished) << output;

    const auto runs = testsupport::expectedRuns(testsupport::onThisMachine(false, false));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].fileName.empty()) {
            continue;
        }
        const fs::path runFile = file(runs[i].fileName);
        if (i < finished) {
            EXPECT_EQ(fs::file_size(runFile), std::stoul(mbyte) * e2e::oneMByte) << runFile;
        } else if (i > finished) {
            EXPECT_FALSE(fs::exists(runFile)) << runFile;
        }
    }
    expectNoReplacementLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(Interruption{"CtrlCAfterThreeRuns", SIGINT, 3},
                                           Interruption{"TermAfterOneRun", SIGTERM, 1},
                                           Interruption{"HangUpAfterTwoRuns", SIGHUP, 2},
                                           Interruption{"CtrlCWhileTheWorkersPass", SIGINT, 1,
                                                        true}),
                         testsupport::caseName);

using WriteFailureMidCall = InterruptedCall;

// The fourth run's file refuses writes: the call ends there with the Schreiben line, and the
// result files hold the three runs before it.
TEST_F(WriteFailureMidCall, LeavesTheResultFilesWithTheRunsBeforeIt) {
    fs::create_symlink("/dev/full", file("mt.dat"));
    const auto result = run({"-n", "1", "-i", "1", "--json", "r.json", "--csv", "r.csv"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "FEHLER: Schreiben von mt.dat fehlgeschlagen.\n");
    EXPECT_EQ(rowsOf(testsupport::readFile(file("r.csv"))), 3u);
    EXPECT_EQ(benchmarksInJson(), firstBenchmarks(3));
    expectNoReplacementLeftBehind();
}

// --- The result files and the run files agree wherever the call is stopped ---

struct StopPoint {
    const char* name;
    std::vector<std::string> arguments;
    // Right before which call the signal comes (shims/paused_call.cpp).
    std::string pause;
    int signal;
    // Whether the call starts with SIGHUP ignored: then it goes on to its end.
    bool hangUpIgnored = false;
};

void PrintTo(const StopPoint& c, std::ostream* out) {
    *out << c.name;
}

// Two runs that write files, with both result files.
std::vector<std::string> callOf(std::vector<std::string> more) {
    std::vector<std::string> words{"-n",      "1",      "-i",     "1",     "--generators",
                                   "mwc,mcg", "--json", "r.json", "--csv", "r.csv"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

const std::vector<std::string> oneCount = callOf({});
const std::vector<std::string> twoCounts = callOf({"-t", "1", "-t", "2"});
const std::vector<std::string> twoCountsAppended = callOf({"-t", "1", "-t", "2", "--append"});

class StoppedCall : public InterruptedCall, public ::testing::WithParamInterface<StopPoint> {
  protected:
    // What is wrong between the result files and the files they name, one a line: tarvix-verify
    // judges every file that r.json names against the streams it records, the CSV must hold the
    // same runs, and a run file is there exactly when r.json names it. Empty when they agree.
    std::string disagreements() const {
        testsupport::TemporaryDirectory findings;
        const std::string verdict = (findings.path() / "v.json").string();
        if (!fs::exists(file("r.json"))) {
            // Nothing recorded: no run has written its file, and every file made is gone.
            return testsupport::entriesIn(directory_.path()) == 0 ? "" : "files without r.json";
        }
        const auto verify = testsupport::runProcess(TARVIX_VERIFY_PROGRAM,
                                                    {"--json", verdict, "r.json"}, options());
        if (!fs::exists(verdict)) {
            return "tarvix-verify wrote no findings: " + verify.standardError;
        }
        const auto judged = testsupport::runProcess(
            TARVIX_PYTHON,
            {"-c",
             "import json, os, sys\n"
             "directory, verdict = sys.argv[1], json.load(open(sys.argv[2]))\n"
             "record = json.load(open(os.path.join(directory, 'r.json')))\n"
             "names = [b['name'] for b in record['benchmarks']]\n"
             "rows = [l.split(',') for l in open(os.path.join(directory, 'r.csv')).read()"
             ".split('\\n') if l[:1].isdigit()]\n"
             "if names != [r[1] + '/threads:' + r[0] for r in rows]:\n"
             "    print('r.json holds', names, 'but r.csv', rows)\n"
             "for f in verdict['files']:\n"
             "    if f['error'] is not None or not f['stream']['matches']:\n"
             "        print(f['file'], f['error'] or f['stream'])\n"
             "there = sorted(n for n in os.listdir(directory) if n.endswith('.dat'))\n"
             "named = sorted(f['file'] for f in verdict['files'])\n"
             "if there != named:\n"
             "    print('the files', there, 'but r.json names', named)\n",
             directory_.path().string(), verdict});
        return judged.standardOutput + judged.standardError;
    }
};

// Stopped by a signal anywhere, in the taking of its files, a run's warm-up, its passes, the
// emptying and writing of its file or the replacement of the result files, for one thread count
// and for several, emptying or appending, the call leaves result files that say what the files
// hold: a signal that comes while a run writes its file or while the result files are replaced
// waits until the files and the record agree again.
TEST_P(StoppedCall, LeavesResultFilesThatTheFilesAgreeWith) {
    const StopPoint& c = GetParam();
    e2e::PausedCall call(directory_.path(), {c.arguments, c.pause, {}, c.hangUpIgnored});
    ASSERT_TRUE(call.reached()) << "the call never came to " << c.pause << ": "
                                << call.standardError();
    call.signal(c.signal);
    const int status = call.status();

    if (c.hangUpIgnored) {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << call.standardError();
        EXPECT_EQ(call.standardError(), "");
        EXPECT_EQ(rowsOf(testsupport::readFile(file("r.csv"))), 2u);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status))
            << "exit status " << WEXITSTATUS(status) << ": " << call.standardError();
        EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    EXPECT_EQ(disagreements(), "");
    expectNoReplacementLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(
    Points, StoppedCall,
    ::testing::Values(
        StopPoint{"TakingTheFirstFile", oneCount, "flock|mwc.dat|1", SIGTERM},
        StopPoint{"TakingTheCsvFile", oneCount, "flock|r.csv|1", SIGINT},
        StopPoint{"WritingTheFirstDocument", oneCount, "write|r.json.tarvix-|1", SIGTERM},
        StopPoint{"BetweenTheFirstJsonAndCsv", oneCount, "renameat|r.csv|1", SIGHUP},
        StopPoint{"BeforeTheFirstWarmUp", oneCount, "pthread_create||1", SIGTERM},
        StopPoint{"DuringTheFirstPasses", oneCount, "pthread_setaffinity_np||1", SIGINT},
        StopPoint{"EmptyingTheFirstFile", oneCount, "ftruncate|mwc.dat|1", SIGTERM},
        StopPoint{"WritingTheFirstFile", oneCount, "write|mwc.dat|1", SIGTERM},
        StopPoint{"ReplacingTheJsonAfterTheFirstRun", oneCount, "renameat|r.json|2", SIGTERM},
        StopPoint{"BetweenJsonAndCsvAfterTheFirstRun", oneCount, "renameat|r.csv|2", SIGINT},
        // The Dummy Byte run writes no file: nothing but the replacement holds the signal back.
        StopPoint{"ReplacingTheJsonAfterARunWithoutAFile",
                  {"-n", "1", "-i", "1", "--json", "r.json", "--csv", "r.csv"},
                  "renameat|r.json|2",
                  SIGTERM},
        StopPoint{"BeforeTheSecondWarmUp", oneCount, "pthread_create||2", SIGTERM},
        StopPoint{"WritingTheLastFile", oneCount, "write|mcg.dat|1", SIGHUP},
        StopPoint{"GivingTheCsvItsRights", oneCount, "fchmod|r.csv.tarvix-|3", SIGTERM},
        StopPoint{"TheLastReplacement", oneCount, "renameat|r.csv|3", SIGTERM},
        StopPoint{"DuringTheSecondCountsPasses", twoCounts, "pthread_setaffinity_np||3", SIGTERM},
        StopPoint{"EmptyingAFileOfTheFirstCount", twoCounts, "ftruncate|mwc.dat|2", SIGTERM},
        StopPoint{"WritingTheSecondWorkersBuffer", twoCounts, "write|mwc.dat|3", SIGINT},
        StopPoint{"TheSecondCountsMcgWarmUp", twoCounts, "pthread_create||5", SIGTERM},
        StopPoint{"ReplacingInTheSecondCount", twoCounts, "write|r.json.tarvix-|4", SIGTERM},
        StopPoint{"BetweenJsonAndCsvInTheSecondCount", twoCounts, "renameat|r.csv|5", SIGHUP},
        StopPoint{"AppendingTheSecondCount", twoCountsAppended, "write|mcg.dat|2", SIGTERM},
        StopPoint{"DuringTheAppendedSecondCountsPasses", twoCountsAppended,
                  "pthread_setaffinity_np||4", SIGINT},
        StopPoint{"HangUpIgnoredAtTheStart", oneCount, "write|mwc.dat|1", SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
