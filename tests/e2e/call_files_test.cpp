// The real tarvix program and the files of a whole call. They are taken before the first run, so
// that a call that is refused for a file has changed nothing: another call in the same directory,
// two names for one file, a file that is the program's own standard output, a symbolic link that
// someone else has put in its place, a file system without room for the call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <csignal>
#include <optional>

#include "mounted_limits.h"
#include "paused_call.h"
#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using e2e::oneMByte;
using testsupport::PrintTo;
using testsupport::withResultsMasked;

// Every entry of `directory` with its bytes; a link with the word "link" and its target.
std::map<std::string, std::string> contentsOf(const fs::path& directory) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_symlink() ? "link " + fs::read_symlink(entry.path()).string()
                                            : testsupport::readFile(entry.path());
    }
    return contents;
}

// --- Two calls in one directory ---

struct Stagger {
    const char* name;
    const char* seconds;  // between the first call's start and the second's
};

class TwoCallsInOneDirectory : public e2e::ProgramTest,
                               public ::testing::WithParamInterface<Stagger> {};

// A call of 16 MByte and one of 8 MByte, both with result files, started at the stagger's
// distance: whichever takes the files first writes them all, the other is refused before it has
// printed or changed anything. The run files and the result files are always the whole set of
// one call.
TEST_P(TwoCallsInOneDirectory, LeaveOneCallsWholeSetAndTheRefusedOneChangesNothing) {
    const std::string script =
        "\"$1\" -n 16 -i 1 --json r.json --csv r.csv >16.out 2>16.err & first=$!\n"
        "sleep \"$2\"\n"
        "\"$1\" -n 8 -i 1 --json r.json --csv r.csv >8.out 2>8.err; second=$?\n"
        "wait $first; echo $? $second";
    const auto both = testsupport::runProcess(
        "/bin/sh", {"-c", script, "sh", TARVIX_PROGRAM, GetParam().seconds}, options());
    ASSERT_EQ(both.exitCode, 0);
    int sixteen = -1;
    int eight = -1;
    std::istringstream(both.standardOutput) >> sixteen >> eight;
    ASSERT_EQ(sixteen + eight, 1) << "one call runs, the other is refused: " << both.standardOutput;
    const std::string winner = sixteen == 0 ? "16" : "8";
    const std::string refused = sixteen == 0 ? "8" : "16";

    EXPECT_EQ(testsupport::readFile(file(refused + ".out")), "");
    EXPECT_EQ(testsupport::readFile(file(refused + ".err")),
              "FEHLER: mwc.dat wird bereits von einem anderen Prozess geschrieben.\n");
    EXPECT_EQ(testsupport::readFile(file(winner + ".err")), "");
    EXPECT_EQ(withResultsMasked(testsupport::readFile(file(winner + ".out"))), e2e::runsText(1));
    const std::uintmax_t size = std::stoul(winner) * oneMByte;
    for (const char* name : {"mwc.dat", "mcg.dat", "mt.dat"}) {
        EXPECT_EQ(fs::file_size(file(name)), size) << name;
    }
    for (const char* name : {"mwc.dat", "mt.dat"}) {
        // Two writers of one file leave zeros where the emptying one cut the other short.
        EXPECT_EQ(testsupport::readFile(file(name)).find(std::string(4096, '\0')),
                  std::string::npos)
            << name;
    }
    EXPECT_NE(testsupport::readFile(file("r.json")).find("\"buffer_mbyte\": " + winner + ",\n"),
              std::string::npos);
    EXPECT_EQ(testsupport::linesOf(testsupport::readFile(file("r.csv"))).back().substr(0, 19),
              "1,Mersenne-Twister,");
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), 9u) << "five files and the four outputs";
}

INSTANTIATE_TEST_SUITE_P(Staggers, TwoCallsInOneDirectory,
                         ::testing::Values(Stagger{"AtOnce", "0"}, Stagger{"After300ms", "0.3"},
                                           Stagger{"After800ms", "0.8"},
                                           Stagger{"AfterOneSecond", "1"},
                                           Stagger{"DuringTheThirdRun", "1.5"}),
                         testsupport::caseName);

// --- Names that lead to one file, and the program's own output ---

struct RefusedCall {
    const char* name;
    // Shell commands that lay out the directory, and that redirect the program's streams.
    const char* layout;
    const char* redirection;
    std::vector<std::string> arguments;
    std::string line;
    // Where the line appears: the program's standard error, or err.txt.
    bool lineInErrTxt = false;
};

class RefusedCallTest : public e2e::ProgramTest,
                        public ::testing::WithParamInterface<RefusedCall> {};

// Refused before the first run with the one line, exit code 1: nothing printed, every file as it
// was, no file made.
TEST_P(RefusedCallTest, EndsWithTheLineAndChangesNothing) {
    const RefusedCall& c = GetParam();
    ASSERT_EQ(testsupport::runProcess("/bin/sh", {"-c", c.layout}, options()).exitCode, 0);
    const auto before = contentsOf(directory_.path());
    testsupport::ProcessOptions options = this->options();
    options.shellPrefix = std::string("exec ") + c.redirection + ";";
    std::vector<std::string> arguments{"-n", "1", "-i", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const auto result = testsupport::runProcess(TARVIX_PROGRAM, arguments, options);

    EXPECT_EQ(result.exitCode, 1);
    if (c.lineInErrTxt) {
        EXPECT_EQ(testsupport::readFile(file("err.txt")), c.line + "\n");
        EXPECT_EQ(result.standardError, "");
    } else {
        EXPECT_EQ(result.standardError, c.line + "\n");
    }
    EXPECT_EQ(result.standardOutput, "");
    auto after = contentsOf(directory_.path());
    // What the redirections made: a console file that nothing was written into.
    for (const char* console : {"out.txt", "err.txt"}) {
        if (after.erase(console) != 0 && std::string(console) == "out.txt") {
            EXPECT_EQ(testsupport::readFile(file(console)), "");
        }
    }
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedCallTest,
    ::testing::Values(
        RefusedCall{"OneNameForBothResultFiles",
                    "true",
                    "",
                    {"--json", "r.json", "--csv", "r.json"},
                    "FEHLER: --json r.json und --csv r.json bezeichnen dieselbe Datei."},
        RefusedCall{"ResultFileNamedLikeARunFile",
                    "echo old >mt.dat",
                    "",
                    {"--json", "mt.dat"},
                    "FEHLER: mt.dat und --json mt.dat bezeichnen dieselbe Datei."},
        RefusedCall{"ThePathOfARunFile",
                    "true",
                    "",
                    {"--csv", "./mwc.dat"},
                    "FEHLER: mwc.dat und --csv ./mwc.dat bezeichnen dieselbe Datei."},
        RefusedCall{"HardLinkToARunFile",
                    "echo old >mcg.dat && ln mcg.dat r.json",
                    "",
                    {"--json", "r.json"},
                    "FEHLER: mcg.dat und --json r.json bezeichnen dieselbe Datei."},
        RefusedCall{"SymbolicLinkToARunFile",
                    "echo old >mwc.dat && ln -s mwc.dat r.csv",
                    "",
                    {"--csv", "r.csv", "--json", "r.json"},
                    "FEHLER: mwc.dat und --csv r.csv bezeichnen dieselbe Datei."},
        RefusedCall{"JsonIntoTheRedirectedStandardOutput",
                    "true",
                    ">out.txt",
                    {"--no-write", "--json", "/dev/stdout"},
                    "FEHLER: --json /dev/stdout ist dieselbe Datei wie die Standardausgabe."},
        RefusedCall{"CsvIntoTheRedirectedStandardError",
                    "true",
                    "2>err.txt",
                    {"--no-write", "--csv", "/dev/stderr"},
                    "FEHLER: --csv /dev/stderr ist dieselbe Datei wie die Standardfehlerausgabe.",
                    true},
        // The program never reads standard input, but would overwrite the file it comes from.
        RefusedCall{"JsonIntoTheRedirectedStandardInput",
                    "echo input >p.txt",
                    "<p.txt",
                    {"--no-write", "--json", "/dev/stdin"},
                    "FEHLER: --json /dev/stdin ist dieselbe Datei wie die Standardeingabe."},
        RefusedCall{"RunFileThatIsTheStandardOutput",
                    "echo old >mwc.dat",
                    ">>mwc.dat",
                    {},
                    "FEHLER: mwc.dat ist dieselbe Datei wie die Standardausgabe."}),
    testsupport::caseName);

using ConsoleResultFileTest = e2e::ProgramTest;

// Standard output that is a pipe is no file to spoil: the JSON follows the result lines there,
// as it always did.
TEST_F(ConsoleResultFileTest, JsonIntoAPipeFollowsTheResultLines) {
    const auto result = run({"-n", "1", "-i", "1", "--no-write", "--json", "/dev/stdout"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string runs = e2e::runsText(1, false);
    const std::string output = withResultsMasked(result.standardOutput);
    ASSERT_EQ(output.substr(0, runs.size()), runs);
    EXPECT_EQ(output.substr(runs.size(), 2), "{\n");
    EXPECT_EQ(output.substr(output.size() - 2), "}\n");
}

// --- Symbolic links that someone else has made ---

struct LinkCase {
    const char* name;
    mode_t directoryMode;
    const char* linkName;
    std::vector<std::string> arguments;
    bool refused;
};

class ForeignLinkTest : public e2e::ProgramTest, public ::testing::WithParamInterface<LinkCase> {};

// Another user has made one of the call's names a link to a file of the caller's, who is root:
// the call is refused before it changes a byte, the file keeps its bytes. A link of the caller's
// own is followed.
TEST_P(ForeignLinkTest, IsNotFollowedAndTheCallersFileKeepsItsBytes) {
    const LinkCase& c = GetParam();
    if (c.refused && geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root can give a link to another user";
    }
    testsupport::TemporaryDirectory elsewhere;
    const fs::path callersFile = elsewhere.path() / "shadow";
    testsupport::writeFile(callersFile, "root's bytes");
    fs::create_symlink(callersFile, file(c.linkName));
    if (c.refused) {
        constexpr uid_t otherUser = 65534;
        ASSERT_EQ(lchown(file(c.linkName).c_str(), otherUser, otherUser), 0);
    }
    ASSERT_EQ(chmod(directory_.path().c_str(), c.directoryMode), 0);
    std::vector<std::string> arguments{"-n", "1", "-i", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const auto result = run(arguments);

    if (!c.refused) {
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(fs::file_size(callersFile), oneMByte);
        return;
    }
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "FEHLER: " + std::string(c.linkName) +
                  " ist ein symbolischer Link, der weder dem Aufrufer noch dem Besitzer seines "
                  "Verzeichnisses gehört; ihm wird nicht gefolgt.\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(testsupport::readFile(callersFile), "root's bytes");
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), 1u) << "the link alone";
}

INSTANTIATE_TEST_SUITE_P(
    Links, ForeignLinkTest,
    ::testing::Values(
        LinkCase{"RunFileInAStickyWorldWritableDirectory", 01777, "mwc.dat", {}, true},
        LinkCase{"RunFileInAGroupWritableDirectory", 0775, "mt.dat", {}, true},
        LinkCase{"ResultFile", 01777, "r.json", {"--no-write", "--json", "r.json"}, true},
        LinkCase{"TheCallersOwnLink", 01777, "mwc.dat", {}, false}),
    testsupport::caseName);

// --- A file system without room ---

enum class SmallFileSystem {
    tmpfsOf4MiB,
    // 16 MiB, half of them reserved for root, who may write them: a caller's room is the other
    // half, less what the file system keeps for itself.
    ext4HalfReserved
};

struct RoomCase {
    const char* name;
    // Shell commands that lay out the small file system before the call.
    const char* layout;
    std::vector<std::string> arguments;
    // Empty: the call runs.
    std::string line;
    SmallFileSystem fileSystem = SmallFileSystem::tmpfsOf4MiB;
};

// The program's directory is a file system of its own: a tmpfs of 4 MiB, or an ext4 image with
// reserved blocks, mounted over it in a mount namespace of the program's own, which nobody else
// sees.
class SmallFileSystemTest : public e2e::ProgramTest,
                            public ::testing::WithParamInterface<RoomCase> {
  protected:
    void SetUp() override {
        if (!fs::exists(unshare) ||
            testsupport::runProcess(unshare, {"--mount", "/bin/true"}).exitCode != 0) {
            GTEST_SKIP() << "needs unshare --mount, which is refused here: no way to mount a "
                            "small file system for the program alone";
        }
        if (GetParam().fileSystem == SmallFileSystem::ext4HalfReserved &&
            (geteuid() != 0 || !fs::exists("/dev/loop-control") || !fs::exists(mkfs))) {
            GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to mount an ext4 image with "
                            "reserved blocks";
        }
    }

    // The shell command that mounts the case's file system on "$1".
    std::string mountCommand() const {
        if (GetParam().fileSystem == SmallFileSystem::tmpfsOf4MiB) {
            return "mount -t tmpfs -o size=4m tmpfs \"$1\"";
        }
        const std::string image = (image_.path() / "ext4").string();
        return "truncate -s 16M " + image + " && " + mkfs + " -q -F -O ^has_journal -m 50 " +
               image + " && mount -o loop " + image + " \"$1\"";
    }

    struct Outcome {
        testsupport::ProcessResult program;
        std::string filesBefore;
        std::string filesAfter;
    };

    // The small file system laid out by `layout`, its files listed with their sizes before and
    // after the program's call.
    Outcome runOnSmallFileSystem(const char* layout, const std::vector<std::string>& arguments) {
        const std::string script =
            "eval \"$3\" && cd \"$1\" && sh -c \"$2\" || exit 125\n"
            "shift 3\n"
            "list() { for f in *; do [ -e \"$f\" ] && stat -c '%n %s' \"$f\"; done; }\n"
            "list; echo '-- program'; \"$@\"; code=$?; echo '-- after'; list; exit $code";
        std::vector<std::string> words{"--mount", "/bin/sh",      "-c",
                                       script,    "sh",           directory_.path().string(),
                                       layout,    mountCommand(), TARVIX_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        testsupport::ProcessOptions options = this->options();
        options.workingDirectory.clear();
        Outcome outcome;
        outcome.program = testsupport::runProcess(unshare, words, options);
        const std::string all = outcome.program.standardOutput;
        const auto program = all.find("-- program\n");
        const auto after = all.find("-- after\n");
        if (program != std::string::npos && after != std::string::npos) {
            outcome.filesBefore = all.substr(0, program);
            outcome.program.standardOutput = all.substr(program + 11, after - program - 11);
            outcome.filesAfter = all.substr(after + 9);
        }
        return outcome;
    }

    static constexpr const char* unshare = "/usr/bin/unshare";
    static constexpr const char* mkfs = "/usr/sbin/mkfs.ext4";
    testsupport::TemporaryDirectory image_;
};

// Refused before the first run, with the figures, when the call's files would not fit; the files
// that are there keep their bytes. Run files that the runs empty count with their largest run
// less what they hold; appended ones with all their runs; result files twice; devices not at
// all.
TEST_P(SmallFileSystemTest, RefusesACallThatDoesNotFitBeforeItsFirstRun) {
    const RoomCase& c = GetParam();
    const Outcome outcome = runOnSmallFileSystem(c.layout, c.arguments);
    const testsupport::ProcessResult& result = outcome.program;
    ASSERT_NE(result.exitCode, 125) << "mounting the file system failed: " << result.standardError;
    if (c.line.empty()) {
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardError, "");
        return;
    }
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, c.line + "\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(outcome.filesAfter, outcome.filesBefore);
}

const char* const threeFilesOf1MiB =
    "for f in mwc.dat mcg.dat mt.dat; do head -c 1048576 /dev/urandom >$f; done";

INSTANTIATE_TEST_SUITE_P(
    Rooms, SmallFileSystemTest,
    ::testing::Values(
        RoomCase{"RunFilesBeyondTheRoom",
                 "true",
                 {"-n", "2", "-i", "1"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 6 MByte, frei sind "
                 "4 MByte."},
        // The runs of one file follow each other, each emptying it: the largest counts.
        RoomCase{"TheLargestRunOfEachFileCounts",
                 "true",
                 {"-n", "1", "-i", "1", "-t", "1", "-t", "2"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 6 MByte, frei sind "
                 "4 MByte."},
        RoomCase{"AppendingBeyondTheRoom",
                 threeFilesOf1MiB,
                 {"-n", "1", "-i", "1", "--append"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 3 MByte, frei sind "
                 "1 MByte."},
        RoomCase{"ResultFileOnAFullFileSystem",
                 "head -c 4194304 /dev/zero >filler 2>/dev/null; true",
                 {"-n", "1", "-i", "1", "--no-write", "--json", "r.json"},
                 "FEHLER: Die Dateien auf dem Dateisystem von --json r.json brauchen 1 MByte, "
                 "frei sind 0 MByte."},
        // What the emptied files hold now makes room for what replaces it.
        RoomCase{"RerunOverItsOwnFilesFits", threeFilesOf1MiB, {"-n", "1", "-i", "1"}, ""},
        RoomCase{"DevicesNeedNoRoom",
                 "for f in mwc.dat mcg.dat mt.dat; do ln -s /dev/null $f; done",
                 {"-n", "8", "-i", "1"},
                 ""},
        // Appended to, a file keeps every run: 1 + 2 MByte for each of the three.
        RoomCase{"AnAppendedFileNeedsAllItsRuns",
                 "true",
                 {"-n", "1", "-i", "1", "-t", "1", "-t", "2", "--append"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 9 MByte, frei sind "
                 "4 MByte."},
        RoomCase{"ANeedEqualToTheRoomRuns",
                 "true",
                 {"-n", "2", "-i", "1", "--generators", "mwc,mcg"},
                 ""},
        // The widest document of these runs takes between 1.5 and 1.7 MiB: the old one and the
        // new one do not fit into 2 MiB side by side.
        RoomCase{"AResultFileNeedsTwiceItsDocument",
                 "head -c 2097152 /dev/zero >filler",
                 {"-n", "1", "-i", "1", "--no-write", "--generators", "mt", "-t", "40", "-t", "41",
                  "--json", "r.json"},
                 "FEHLER: Die Dateien auf dem Dateisystem von --json r.json brauchen 4 MByte, "
                 "frei sind 2 MByte."},
        // What a file holds is counted in the blocks it takes, 512 bytes each: a file of 4 MiB
        // without blocks frees none, one of 256 KiB frees its 256 KiB.
        RoomCase{"ASparseFileFreesNoRoom",
                 "truncate -s 4M mwc.dat && head -c 1048576 /dev/zero >filler",
                 {"-n", "4", "-i", "1", "--generators", "mwc"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 4 MByte, frei sind "
                 "3 MByte."},
        RoomCase{"AFileFreesTheBlocksItTakes",
                 "head -c 262144 /dev/urandom >mwc.dat && head -c 262144 /dev/zero >filler",
                 {"-n", "4", "-i", "1", "--generators", "mwc"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 4 MByte, frei sind "
                 "3 MByte."},
        // The blocks reserved for root are no room for the call, whoever the caller is.
        RoomCase{"TheReservedBlocksAreNoRoom",
                 "true",
                 {"-n", "3", "-i", "1"},
                 "FEHLER: Die Dateien auf dem Dateisystem von mwc.dat brauchen 9 MByte, frei sind "
                 "6 MByte.",
                 SmallFileSystem::ext4HalfReserved}),
    testsupport::caseName);

// --- Another program at work in the directory during the call ---

struct Interference {
    const char* name;
    // Shell commands that lay out the directory before the call.
    const char* layout;
    std::vector<std::string> arguments;
    // Right before which call of the program the other program acts (shims/paused_call.cpp).
    std::string pause;
    // What it does then, in the directory: shell commands.
    const char* action;
    // A signal that follows, or 0.
    int signal;
    // How the call ends: its exit code, or 128 + the signal that ended it.
    int ending;
    std::string standardError;
    // Files with the bytes they hold at the end, and files that are not there.
    std::map<std::string, std::string> contents;
    std::vector<std::string> absent;
    // The runs that r.json and r.csv (when asked for) record at the end.
    std::optional<std::size_t> recordedRuns;
};

void PrintTo(const Interference& c, std::ostream* out) {
    *out << c.name;
}

class InterferenceTest : public e2e::ProgramTest,
                         public ::testing::WithParamInterface<Interference> {
  protected:
    std::size_t benchmarksIn(const char* name) const {
        const std::string json = testsupport::readFile(file(name));
        std::size_t count = 0;
        for (auto at = json.find("\"run_name\""); at != std::string::npos;
             at = json.find("\"run_name\"", at + 1)) {
            ++count;
        }
        return count;
    }
};

// The program sees what another program did to its names and says so, or gives the name its
// document again; a signal leaves what another program put in the place of an unwritten file.
TEST_P(InterferenceTest, IsNoticedAndLeavesWhatTheOtherProgramMade) {
    const Interference& c = GetParam();
    ASSERT_EQ(testsupport::runProcess("/bin/sh", {"-c", c.layout}, options()).exitCode, 0);
    e2e::PausedCall call(directory_.path(), {c.arguments, c.pause, {}, false});
    ASSERT_TRUE(call.reached()) << "the call never came to " << c.pause << ": "
                                << call.standardError();
    ASSERT_EQ(testsupport::runProcess("/bin/sh", {"-c", c.action}, options()).exitCode, 0);
    if (c.signal != 0) {
        call.signal(c.signal);
    }
    const int status = call.status();
    const int ending = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);

    EXPECT_EQ(ending, c.ending);
    EXPECT_EQ(call.standardError(), c.standardError);
    for (const auto& [name, bytes] : c.contents) {
        EXPECT_EQ(testsupport::readFile(file(name)), bytes) << name;
    }
    for (const std::string& name : c.absent) {
        EXPECT_FALSE(fs::exists(file(name))) << name;
    }
    if (c.recordedRuns) {
        EXPECT_EQ(benchmarksIn("r.json"), *c.recordedRuns);
    }
}

const std::vector<std::string> twoRunsWithJson{"-n",           "1",       "-i",     "1",
                                               "--generators", "mwc,mcg", "--json", "r.json"};

INSTANTIATE_TEST_SUITE_P(
    Others, InterferenceTest,
    ::testing::Values(
        // The document of the second run gets the name again.
        Interference{"RemovesTheResultFileAfterTheFirstRun",
                     "true",
                     twoRunsWithJson,
                     "ftruncate|mcg.dat|1",
                     "rm r.json",
                     0,
                     0,
                     "",
                     {},
                     {},
                     2},
        // The same in the moment between the replacement's writing and its rename.
        Interference{"RemovesTheResultFileWhileItIsReplaced",
                     "true",
                     twoRunsWithJson,
                     "write|r.json.tarvix-|3",
                     "rm r.json",
                     0,
                     0,
                     "",
                     {},
                     {},
                     2},
        // A file of two names is written in place; once one of them is gone, the document would
        // reach the other name alone.
        // The call ends at the next document, before the third run.
        Interference{"RemovesOneNameOfAResultFileOfTwo",
                     "echo old >r.json && ln r.json second.json",
                     {"-n", "1", "-i", "1", "--generators", "mwc,mcg,mt", "--json", "r.json"},
                     "ftruncate|mcg.dat|1",
                     "rm r.json",
                     0,
                     1,
                     "FEHLER: r.json wurde während des Aufrufs entfernt oder durch eine andere "
                     "Datei ersetzt.\n",
                     {},
                     {"r.json", "mt.dat"},
                     std::nullopt},
        Interference{"PutsItsOwnFileInThePlaceOfTheResultFile",
                     "true",
                     twoRunsWithJson,
                     "write|r.json.tarvix-|2",
                     "echo theirs >theirs && mv theirs r.json",
                     0,
                     1,
                     "FEHLER: r.json wurde während des Aufrufs entfernt oder durch eine andere "
                     "Datei ersetzt.\n",
                     {{"r.json", "theirs\n"}},
                     {"mcg.dat"},
                     std::nullopt},
        // The values are lost to the user; the record never names them.
        Interference{"RemovesARunFileDuringItsRun",
                     "true",
                     twoRunsWithJson,
                     "pthread_setaffinity_np||1",
                     "rm mwc.dat",
                     0,
                     1,
                     "FEHLER: mwc.dat wurde während des Aufrufs entfernt oder durch eine andere "
                     "Datei ersetzt.\n",
                     {},
                     {"mwc.dat", "mcg.dat"},
                     0},
        Interference{"PutsItsOwnFileInThePlaceOfARunFile",
                     "true",
                     twoRunsWithJson,
                     "write|mwc.dat|1",
                     "echo theirs >theirs && mv theirs mwc.dat",
                     0,
                     1,
                     "FEHLER: mwc.dat wurde während des Aufrufs entfernt oder durch eine andere "
                     "Datei ersetzt.\n",
                     {{"mwc.dat", "theirs\n"}},
                     {"mcg.dat"},
                     0},
        // The program made mcg.dat and has not written it; the file that took its name is the
        // other program's.
        Interference{"RenamesItsFileOverAnUnwrittenOneBeforeASignal",
                     "true",
                     twoRunsWithJson,
                     "pthread_setaffinity_np||1",
                     "echo theirs >theirs && mv theirs mcg.dat",
                     SIGTERM,
                     128 + SIGTERM,
                     "",
                     {{"mcg.dat", "theirs\n"}},
                     {"mwc.dat"},
                     0},
        // Ctrl-C in the run of the system's random source, in a fresh directory: the file it made
        // and never wrote goes.
        Interference{"InterruptsTheGetrandomRun",
                     "true",
                     {"-n", "1", "-i", "1", "--generators", "getrandom"},
                     "pthread_setaffinity_np||1",
                     "true",
                     SIGINT,
                     128 + SIGINT,
                     "",
                     {},
                     {"getrandom.dat"},
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

using LeftoverTest = e2e::ProgramTest;

// A call killed while it replaced its result file left the replacement beside it, and a run file
// it made but never wrote; the next call in the directory removes both, and leaves what is not
// provably a killed call's: an empty file without the mark, a replacement of a process that
// exists.
TEST_F(LeftoverTest, OfAKilledCallAreRemovedByTheNextOne) {
    ASSERT_EQ(testsupport::runProcess(
                  "/bin/sh", {"-c", ": >mt.dat && echo in-use >r.json.tarvix-1-0"}, options())
                  .exitCode,
              0);
    {
        e2e::PausedCall killed(directory_.path(),
                               {twoRunsWithJson, "write|r.json.tarvix-|2", {}, false});
        ASSERT_TRUE(killed.reached()) << killed.standardError();
        killed.signal(SIGKILL);
        killed.status();
    }
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(directory_.path())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tarvix-") != std::string::npos && name != "r.json.tarvix-1-0") {
            leftovers.push_back(name);
        }
    }
    ASSERT_EQ(leftovers.size(), 1u) << "the replacement that was being written";
    ASSERT_TRUE(fs::exists(file("mcg.dat"))) << "the file made before the first run";

    const auto next = run({"-n", "1", "-i", "1", "--generators", "mwc", "--json", "r.json"});

    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    EXPECT_FALSE(fs::exists(file(leftovers[0])));
    EXPECT_FALSE(fs::exists(file("mcg.dat")));
    ASSERT_TRUE(fs::exists(file("mt.dat")));
    EXPECT_EQ(testsupport::readFile(file("mt.dat")), "");
    EXPECT_EQ(testsupport::readFile(file("r.json.tarvix-1-0")), "in-use\n");
    EXPECT_EQ(fs::file_size(file("mwc.dat")), oneMByte);
}

}  // namespace
