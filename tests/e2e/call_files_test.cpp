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
        GTEST_SKIP() << "only root can give a link to another user";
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

struct RoomCase {
    const char* name;
    // Shell commands that lay out the small file system before the call.
    const char* layout;
    std::vector<std::string> arguments;
    // Empty: the call runs.
    std::string line;
};

// The program's directory is a file system of 4 MiB of its own: a tmpfs mounted over it in a
// mount namespace of the program's own, which nobody else sees.
class SmallFileSystemTest : public e2e::ProgramTest,
                            public ::testing::WithParamInterface<RoomCase> {
  protected:
    void SetUp() override {
        if (!fs::exists(unshare) ||
            testsupport::runProcess(unshare, {"--mount", "/bin/true"}).exitCode != 0) {
            GTEST_SKIP() << "unshare --mount is refused here: no way to mount a small file "
                            "system for the program alone";
        }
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
            "mount -t tmpfs -o size=4m tmpfs \"$1\" && cd \"$1\" && sh -c \"$2\" || exit 125\n"
            "shift 2\n"
            "list() { for f in *; do [ -e \"$f\" ] && stat -c '%n %s' \"$f\"; done; }\n"
            "list; echo '-- program'; \"$@\"; code=$?; echo '-- after'; list; exit $code";
        std::vector<std::string> words{"--mount", "/bin/sh",     "-c",
                                       script,    "sh",          directory_.path().string(),
                                       layout,    TARVIX_PROGRAM};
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
                 ""}),
    testsupport::caseName);

}  // namespace
