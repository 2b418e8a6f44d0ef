// The program from its command line to its exit code, in-process: what it refuses, with which
// line and code, and that not a byte of its texts reaches the stream's output.
#include "tarvix-stream/stream_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/process.h"
#include "support/this_processor.h"

namespace {

// What one run leaves behind, with the stream's bytes and the messages kept apart so that a test
// can tell when text strays into the data.
struct Outcome {
    int exitCode;
    std::string output;
    std::string err;
};

// Runs the program on a real file descriptor, because the stream is written to a descriptor while
// the messages go to a C++ stream. `terminal` is only what the program is told: the descriptor is
// a regular file either way, so the terminal case needs no terminal.
Outcome streamWith(const std::vector<std::string>& arguments, bool terminal = false) {
    testsupport::TemporaryDirectory directory;
    const auto path = directory.path() / "stream.bin";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::ostringstream err;
    const int exitCode = stream::runStream(arguments, {file, terminal}, err);
    close(file);
    // The file is read into the result before the directory's destructor removes it on return.
    return {exitCode, testsupport::readFile(path), err.str()};
}

struct TextCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    // The start of the first line on standard error.
    const char* line;
};
using testsupport::PrintTo;

class Texts : public testing::TestWithParam<TextCase> {};

// Holds for the successful texts too: help and version end with 0 and still leave the output
// empty. Only the start of the message is compared, so a case need not repeat the whole usage
// text.
TEST_P(Texts, GoToStandardErrorAloneWithTheirExitCode) {
    const Outcome outcome = streamWith(GetParam().arguments);
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.err.starts_with(GetParam().line)) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\n")) << outcome.err;
}

// The cases keep pointers into this string, so it has to live as long as they do, which namespace
// scope ensures.
const std::string notAState =
    "FEHLER: --state ist kein Zustand von Marsaglia (5 hexadezimale Wörter, durch Kommas "
    "getrennt).\n";

// The codes fall into three groups: 0 for help and version, 2 for a command line that is
// malformed, and 1 for a well-formed one whose run or state is refused. Help wins even when a run
// is named beside it. The word 100000000 is hexadecimal for 2^32, the smallest value that no
// longer fits 32 bits. In the unknown run's name the escape character must come back as a question
// mark, so that the message cannot drive the console.
INSTANTIATE_TEST_SUITE_P(
    Requests, Texts,
    testing::Values(
        TextCase{"help", {"--help"}, 0, "Aufruf: tarvix-stream LAUF"},
        TextCase{"short_help", {"-h", "mt"}, 0, "Aufruf: tarvix-stream LAUF"},
        TextCase{"version", {"--version"}, 0, "tarvix-stream 0."},
        TextCase{"no_run", {}, 2, "tarvix-stream: missing run\nAufruf:"},
        TextCase{"two_runs", {"mt", "mwc"}, 2, "tarvix-stream: too many arguments: 'mwc'"},
        TextCase{"unknown_option",
                 {"mt", "--bites", "1"},
                 2,
                 "tarvix-stream: unrecognized option '--bites'"},
        TextCase{"count_without_value",
                 {"mt", "--bytes"},
                 2,
                 "tarvix-stream: option '--bytes' requires an argument"},
        TextCase{"count_with_a_unit",
                 {"mt", "--bytes=1M"},
                 2,
                 "tarvix-stream: option '--bytes' requires a number of bytes, not '1M'"},
        TextCase{"negative_count",
                 {"mt", "--bytes", "-1"},
                 2,
                 "tarvix-stream: option '--bytes' requires a number of bytes, not '-1'"},
        TextCase{"unknown_run_shown_without_controls",
                 {"m\x1b[2Jt"},
                 1,
                 "FEHLER: Unbekannter Lauf \"m?[2Jt\". Gültige Namen: dummy, mwc, mcg, mt,"},
        TextCase{"too_few_words", {"mwc", "--state", "1,2"}, 1, notAState.c_str()},
        TextCase{
            "a_word_beyond_32_bits", {"mwc", "--state=100000000,1,1,1,1"}, 1, notAState.c_str()},
        TextCase{"no_hexadecimal_word", {"mwc", "--state", "1,2,3,4,x"}, 1, notAState.c_str()},
        TextCase{"an_empty_word", {"mwc", "--state", "1,2,,4,5"}, 1, notAState.c_str()},
        TextCase{"a_sign", {"mwc", "--state", "+1,2,3,4,5"}, 1, notAState.c_str()},
        TextCase{
            "a_state_for_a_generator_without",
            {"getrandom", "--state", "1"},
            1,
            "FEHLER: getrandom zeichnet keinen Zustand auf; --state gilt nur für mwc, mcg, mt, "
            "xoshiro256, pcg64.\n"}),
    testsupport::caseName);

// Takes the state the first run reports, hands it to a second run and expects the same bytes and
// the same message. The two spellings of the run's name also show that its case does not matter.
TEST(StreamProgram, AStateIsGivenBackAndNamedAgain) {
    const Outcome first = streamWith({"Mt", "--bytes", "4096"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(first.err.starts_with("Startzustand: --state ")) << first.err;
    ASSERT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1);
    // The prefix is 22 characters long, and 23 leaves out both it and the final newline. The
    // assertions above end the test first if the prefix is missing, since substr throws when its
    // start lies past the end.
    const std::string state = first.err.substr(22, first.err.size() - 23);
    // 624 commas separate 625 words.
    EXPECT_EQ(std::count(state.begin(), state.end(), ','), 624);

    const Outcome again = streamWith({"MT", "--state", state, "--bytes", "4096"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.err, first.err);
    EXPECT_EQ(again.output.size(), 4096u);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 4096 raw bytes twice.
    EXPECT_TRUE(again.output == first.output);
}

TEST(StreamProgram, ATerminalGetsNoRawBytes) {
    const Outcome outcome = streamWith({"mt", "--bytes", "8"}, true);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.err,
              "FEHLER: Die Standardausgabe ist ein Terminal; tarvix-stream schreibt seine Rohdaten "
              "nur in eine Datei oder eine Pipe.\n");
}

// The bytes of getrandom differ from run to run, so only their number can be checked; those of
// dummy are known and compared in full.
TEST(StreamProgram, RunsWithoutAStateSayTheirStreamCannotBeRepeated) {
    const Outcome system = streamWith({"getrandom", "--bytes", "16"});
    EXPECT_EQ(system.exitCode, 0);
    EXPECT_EQ(system.output.size(), 16u);
    EXPECT_EQ(system.err,
              "Hinweis: getrandom zeichnet keinen Zustand auf; dieser Strom lässt sich nicht "
              "wiederholen.\n");
    const Outcome dummy = streamWith({"dummy", "--bytes", "5"});
    EXPECT_EQ(dummy.output, std::string(5, '\0'));
    EXPECT_EQ(dummy.err, "Hinweis: Dummy Byte liefert nur Nullbytes; jeder Strom ist derselbe.\n");
}

// The hardware runs under tarvix's rules: the vendor's, and the processor's report.
TEST(StreamProgram, AHardwareRunTakesPlaceOnlyWhereTarvixsWould) {
    const Outcome outcome = streamWith({"tarvix64", "--bytes", "64"});
    // The expectation comes from the tests' own CPUID reading, and both outcomes are checked, so
    // the test has something to prove on every machine instead of being skipped.
    if (testsupport::hardwareRandomTrustedHere()) {
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output.size(), 64u);
        return;
    }
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "");
    // The reason after the colon depends on the processor and is left open.
    EXPECT_TRUE(outcome.err.starts_with("FEHLER: Der Lauf tarvix64 findet hier nicht statt: "))
        << outcome.err;
}

}  // namespace
