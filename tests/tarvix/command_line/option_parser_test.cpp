// The option parser as a table: the words of a command line, every result in order with its
// argument, long index and position, then the reordered vector, the final index and the exact
// bytes on standard error.
#include "tarvix/command_line/option_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "standard_error_capture.h"
#include "support/argument_vector.h"
#include "support/case_names.h"

namespace {

using tarvix::noMoreOptions;
using tarvix::optionError;
using testsupport::PrintTo;

// longIndex as preset before every call: a call that does not match a long option leaves it.
constexpr std::int32_t untouched = -99;
// A step whose optionIndex afterwards is not looked at.
constexpr std::int32_t unchecked = -1000;

// One expected call of nextOption(). Rows fill it by position or by name: {'t', "3"} sets the
// result and argument and leaves the other two at their defaults. An omitted longIndex is still
// checked, since the preset must then survive the call, whereas an omitted index is skipped.
struct Step {
    // A short option gives its character and a long one a number of its own: "-h" is expected as
    // 'h', "--h" as 1.
    std::int32_t result;
    const char* argument = nullptr;  // the expected optionArgument; null when there is none
    std::int32_t longIndex = untouched;
    std::int32_t index = unchecked;  // optionIndex right after the call
};

// One row of the table. Designated initializers must follow the order of these members, so moving
// a member means reordering the rows that name it. Members a row leaves out keep the defaults
// below, and those defaults are compared as strictly as written values, apart from posixlyCorrect,
// which is input.
struct ParserCase {
    const char* name;
    std::vector<std::string> words;  // after the program name
    std::vector<Step> steps;         // up to and including the final -1
    // Without the program name, like words, so finalIndex, which counts the program name as 0, is
    // one ahead of the position in this list.
    std::vector<std::string> finalWords;
    std::int32_t finalIndex;
    // A row that leaves this out demands that the parser writes nothing at all, as for "-?", which
    // is an error without a message.
    std::string standardError = "";
    // The value after the whole scan. Short option errors expect the refused character, and long
    // options with a missing or unwanted argument expect the entry's number, such as 6 for
    // "--threads". Unknown and ambiguous long names expect 0.
    std::int32_t offending = 0;
    // Three states matter: nullopt leaves the variable unset, "" sets it to an empty value, which
    // must count as present, and "1" is an ordinary value.
    std::optional<std::string> posixlyCorrect = std::nullopt;
};

// Names the case in test output instead of dumping its bytes.
using testsupport::ArgumentVector;

// What one call really left behind, recorded at once because the next call overwrites the
// scanner's members. The optional keeps "no argument" apart from an empty one: "--threads=" must
// give "" and not nullopt.
struct Observed {
    std::int32_t result;
    std::optional<std::string> argument;
    std::int32_t longIndex;
    std::int32_t index;
};

// Calls nextOption() until it returns noMoreOptions and records that last call too, which is why
// the expected steps end in {-1}. A parser that never ends yields 64 records, more than any row
// lists, so the size check in expectSteps() reports it.
std::vector<Observed> scanAll(tarvix::OptionScanner& scanner, ArgumentVector& vector) {
    std::vector<Observed> observed;
    // Bounded, so that a parser that never ends fails instead of hanging.
    for (int call = 0; call < 64; ++call) {
        // Set anew for each call, so an index stored for an earlier long option cannot pass for
        // this call's. In the row LongOptionsAmongOperands the first call stores 5, and the
        // ambiguous "--no-w" after it must still show -99.
        std::int32_t longIndex = untouched;
        const std::int32_t result = scanner.nextOption(vector.argc(), vector.argv(), &longIndex);
        // The null test comes first because building a std::string from a null pointer is
        // undefined. The text is copied, so the record does not depend on the scanner's pointer
        // afterwards.
        observed.push_back({result,
                            scanner.optionArgument
                                ? std::optional<std::string>(scanner.optionArgument)
                                : std::nullopt,
                            longIndex, scanner.optionIndex});
        // Tested after the push, so the terminating call is part of the record.
        if (result == noMoreOptions) {
            break;
        }
    }
    return observed;
}

// Compares the calls one by one. It returns void because the ASSERT macros need that. A failed
// ASSERT leaves only this function, so the caller still goes on to check the words, the index and
// the messages.
void expectSteps(const std::vector<Observed>& observed, const std::vector<Step>& expected) {
    // Must be fatal: the loop runs over the expected steps and uses the same position in observed,
    // which would be read past its end if there were fewer calls.
    ASSERT_EQ(observed.size(), expected.size()) << "number of calls up to the final -1";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Adds the call's number, counted from 1, to each failure below, since the same lines
        // serve every step.
        SCOPED_TRACE("call " + std::to_string(i + 1));
        EXPECT_EQ(observed[i].result, expected[i].result);
        // Null has to be handled apart, because a std::string cannot be built from it. Here the
        // scanner's argument must have been null, so one left over from an earlier option fails.
        if (expected[i].argument == nullptr) {
            EXPECT_EQ(observed[i].argument, std::nullopt);
        } else {
            EXPECT_EQ(observed[i].argument, std::optional<std::string>(expected[i].argument));
        }
        EXPECT_EQ(observed[i].longIndex, expected[i].longIndex);
        // Most rows care only about the final index. Those that set this one pin down when a word
        // counts as consumed: in "-vv" the index is 1 after the first 'v' and moves to 2 only
        // after the second.
        if (expected[i].index != unchecked) {
            EXPECT_EQ(observed[i].index, expected[i].index);
        }
    }
}

// Each test starts with a fresh scanner and without POSIXLY_CORRECT, whatever the environment of
// the test run holds.
class OptionParserTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("POSIXLY_CORRECT"); }
    // The environment belongs to the whole process, so a value set by one row would otherwise
    // outlast its test. GoogleTest calls this even after a fatal failure in the test body.
    void TearDown() override { unsetenv("POSIXLY_CORRECT"); }

    // GoogleTest builds a new fixture object for each test, so the index, a half-read cluster or
    // skipped operands never carry over from one test to the next. The tests of optionReset rely
    // on using this one object for several calls.
    tarvix::OptionScanner scanner_;
};

// Takes WithParamInterface and not TestWithParam, because the latter derives from ::testing::Test
// itself and the fixture already does.
class OptionParserCases : public OptionParserTest,
                          public ::testing::WithParamInterface<ParserCase> {};

// Runs one row from start to end: set the environment, build the vector, capture standard error,
// scan, then compare. The variable has to be set before the first call, and the capture has to end
// before the checks begin.
TEST_P(OptionParserCases, ResultsOrderIndexAndMessages) {
    const ParserCase& c = GetParam();
    // Tests whether the optional holds a value, not whether the string is empty, so the row with
    // "" does set the variable.
    if (c.posixlyCorrect) {
        setenv("POSIXLY_CORRECT", c.posixlyCorrect->c_str(), 1);
    }
    ArgumentVector vector(c.words);
    testsupport::StandardErrorCapture standardError;
    const std::vector<Observed> observed = scanAll(scanner_, vector);
    // Ends the capture and puts the real standard error back before any check runs, so nothing
    // printed by a check can land in the compared text.
    const std::string written = standardError.text();

    expectSteps(observed, c.steps);
    // The scan reorders the vector in place, so this reads it again after the last call: "a",
    // "-v", "b" and so on must have become the options with their arguments, then the operands,
    // each group in its old order.
    EXPECT_EQ(vector.words(), c.finalWords);
    // The first operand's position once the options stand in front. In OperandsAroundShortOptions
    // the scan itself reaches 6 after "-t 3", but three option words lie before "a", so the index
    // ends at 1 + 3 = 4.
    EXPECT_EQ(scanner_.optionIndex, c.finalIndex);
    EXPECT_EQ(written, c.standardError);
    // Holds the last refusal, and the closing -1 must not clear it. For the two bytes C3 A4 it is
    // 0xA4, that is 164; a byte taken as a signed char would give -92 and fail.
    EXPECT_EQ(scanner_.offendingOption, c.offending);
}

// The three lengths lie around the limit of 127 characters. "unknown option -- " takes 18, which
// leaves 109 for the name: 109 fits exactly, while 110 and 200 are both cut to 109. The newline
// comes on top of the 127. These strings must stay above the table, which copies them while it is
// initialized.
const std::string longName200(200, 'x');
const std::string longName110(110, 'x');
const std::string longName109(109, 'x');

// Positions count the program name as 0. Trace of OperandsAroundShortOptions: "a" at 1 is skipped,
// "-v" at 2 gives 'v' and index 3, "b" is skipped, and "-t" at 4 takes "3" at 5, giving index 6.
// The closing call then leaves "-v", "-t", "3" in front and the index at 4. The long index is the
// entry's place in the option table, not its result: "--help" has index 6 and result 1. Inserting
// an entry ahead of others shifts their expected indexes.
const ParserCase parserCases[] = {
    // Operands and their reordering.
    {.name = "NoWords", .words = {}, .steps = {{-1}}, .finalWords = {}, .finalIndex = 1},
    {.name = "OperandsAroundShortOptions",
     .words = {"a", "-v", "b", "-t", "3", "c"},
     .steps = {{.result = 'v', .index = 3}, {.result = 't', .argument = "3", .index = 6}, {-1}},
     .finalWords = {"-v", "-t", "3", "a", "b", "c"},
     .finalIndex = 4},
    {.name = "TwoOperandsFirst",
     .words = {"a", "b", "-v", "c", "-n", "5", "d", "e"},
     .steps = {{'v'}, {'n', "5"}, {-1}},
     .finalWords = {"-v", "-n", "5", "a", "b", "c", "d", "e"},
     .finalIndex = 4},
    {.name = "OperandBetweenEveryOption",
     .words = {"a", "-v", "b", "-h", "c"},
     .steps = {{'v'}, {'h'}, {-1}},
     .finalWords = {"-v", "-h", "a", "b", "c"},
     .finalIndex = 3},
    {.name = "SeveralBlocksOfOperands",
     .words = {"a", "-v", "b", "c", "-t", "1", "d", "-h", "e", "f"},
     .steps = {{'v'}, {'t', "1"}, {'h'}, {-1}},
     .finalWords = {"-v", "-t", "1", "-h", "a", "b", "c", "d", "e", "f"},
     .finalIndex = 5},
    {.name = "BlocksOfEqualLength",
     .words = {"a", "b", "-t", "3"},
     .steps = {{'t', "3"}, {-1}},
     .finalWords = {"-t", "3", "a", "b"},
     .finalIndex = 3},
    {.name = "BlocksWithCommonDivisor",
     .words = {"a", "b", "c", "d", "-t", "1", "-n", "2", "-i", "3"},
     .steps = {{'t', "1"}, {'n', "2"}, {'i', "3"}, {-1}},
     .finalWords = {"-t", "1", "-n", "2", "-i", "3", "a", "b", "c", "d"},
     .finalIndex = 7},
    {.name = "OperandsOnly",
     .words = {"a", "b"},
     .steps = {{-1}},
     .finalWords = {"a", "b"},
     .finalIndex = 1},
    {.name = "RefusedOptionsMoveToo",
     .words = {"a", "--bogus", "b"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--bogus", "a", "b"},
     .finalIndex = 2,
     .standardError = "unknown option -- bogus\n"},

    // "--" ends the options.
    {.name = "DoubleDashAfterOperand",
     .words = {"a", "-v", "--", "b", "-h"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", "--", "a", "b", "-h"},
     .finalIndex = 3},
    {.name = "DoubleDashWithoutOperandsBefore",
     .words = {"-v", "--", "a"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", "--", "a"},
     .finalIndex = 3},
    {.name = "DoubleDashRightAfterOperand",
     .words = {"a", "--", "-v"},
     .steps = {{-1}},
     .finalWords = {"--", "a", "-v"},
     .finalIndex = 2},
    {.name = "DoubleDashAfterSecondBlock",
     .words = {"a", "-v", "b", "--", "c", "-h"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", "--", "a", "b", "c", "-h"},
     .finalIndex = 3},
    {.name = "DoubleDashLast",
     .words = {"-v", "--"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", "--"},
     .finalIndex = 3},

    // Words that are operands although they look almost like options.
    {.name = "LoneDashIsOperand",
     .words = {"-", "-v"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", "-"},
     .finalIndex = 2},
    {.name = "EmptyWordIsOperand",
     .words = {"", "-v"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", ""},
     .finalIndex = 2},

    // POSIXLY_CORRECT: the first operand ends the scan, nothing moves.
    {.name = "PosixOperandFirst",
     .words = {"a", "-v"},
     .steps = {{-1}},
     .finalWords = {"a", "-v"},
     .finalIndex = 1,
     .posixlyCorrect = "1"},
    {.name = "PosixOperandAfterOption",
     .words = {"-v", "a", "-h"},
     .steps = {{'v'}, {-1}},
     .finalWords = {"-v", "a", "-h"},
     .finalIndex = 2,
     .posixlyCorrect = "1"},
    {.name = "PosixEmptyValueCountsAsPresent",
     .words = {"a", "-v"},
     .steps = {{-1}},
     .finalWords = {"a", "-v"},
     .finalIndex = 1,
     .posixlyCorrect = ""},

    // Clusters and arguments of short options.
    {.name = "ClusterOfTwo",
     .words = {"-vv"},
     .steps = {{.result = 'v', .index = 1}, {.result = 'v', .index = 2}, {-1}},
     .finalWords = {"-vv"},
     .finalIndex = 2},
    {.name = "ClusterOfNoArgumentOptions",
     .words = {"-vh?"},
     .steps = {{'v'}, {'h'}, {optionError}, {-1}},
     .finalWords = {"-vh?"},
     .finalIndex = 2},
    {.name = "ArgumentInSameWord",
     .words = {"-n256"},
     .steps = {{.result = 'n', .argument = "256", .index = 2}, {-1}},
     .finalWords = {"-n256"},
     .finalIndex = 2},
    {.name = "RestOfClusterIsArgument",
     .words = {"-nv"},
     .steps = {{'n', "v"}, {-1}},
     .finalWords = {"-nv"},
     .finalIndex = 2},
    {.name = "ClusterEndingInArgumentOption",
     .words = {"-vt", "8"},
     .steps = {{.result = 'v', .index = 1}, {.result = 't', .argument = "8", .index = 3}, {-1}},
     .finalWords = {"-vt", "8"},
     .finalIndex = 3},
    {.name = "NextWordIsArgumentEvenWithDash",
     .words = {"-t", "-v"},
     .steps = {{'t', "-v"}, {-1}},
     .finalWords = {"-t", "-v"},
     .finalIndex = 3},
    {.name = "NextWordIsArgumentEvenDoubleDash",
     .words = {"-i", "--", "-v"},
     .steps = {{'i', "--"}, {'v'}, {-1}},
     .finalWords = {"-i", "--", "-v"},
     .finalIndex = 4},
    {.name = "QuestionMarkIsSilent",
     .words = {"-?"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"-?"},
     .finalIndex = 2},

    // Errors of short options.
    {.name = "UnknownCharacterThenRestOfCluster",
     .words = {"-xv"},
     .steps = {{.result = optionError, .index = 1}, {.result = 'v', .index = 2}, {-1}},
     .finalWords = {"-xv"},
     .finalIndex = 2,
     .standardError = "unknown option -- x\n",
     .offending = 'x'},
    {.name = "ColonIsNoOption",
     .words = {"-:"},
     .steps = {{.result = optionError, .index = 2}, {-1}},
     .finalWords = {"-:"},
     .finalIndex = 2,
     .standardError = "unknown option -- :\n",
     .offending = ':'},
    {.name = "UnknownQ",
     .words = {"-q"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"-q"},
     .finalIndex = 2,
     .standardError = "unknown option -- q\n",
     .offending = 'q'},
    {.name = "ShortArgumentMissing",
     .words = {"-t"},
     .steps = {{.result = optionError, .index = 2}, {-1}},
     .finalWords = {"-t"},
     .finalIndex = 2,
     .standardError = "option requires an argument -- t\n",
     .offending = 't'},
    {.name = "ShortArgumentMissingAfterOperand",
     .words = {"a", "-v", "-i"},
     .steps = {{'v'}, {.result = optionError, .index = 4}, {-1}},
     .finalWords = {"-v", "-i", "a"},
     .finalIndex = 3,
     .standardError = "option requires an argument -- i\n",
     .offending = 'i'},
    {.name = "PercentInShortOption",
     .words = {"-%"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"-%"},
     .finalIndex = 2,
     .standardError = "unknown option -- %\n",
     .offending = '%'},
    {.name = "EachByteOfMultibyteCharacter",
     .words = {"-\xC3\xA4"},
     .steps = {{.result = optionError, .index = 1}, {.result = optionError, .index = 2}, {-1}},
     .finalWords = {"-\xC3\xA4"},
     .finalIndex = 2,
     .standardError = "unknown option -- \xC3\nunknown option -- \xA4\n",
     .offending = 0xA4},

    // Long options: abbreviations and the exact-match rule.
    {.name = "OnlyEntryWithPrefix",
     .words = {"--thr", "4"},
     .steps = {{.result = 6, .argument = "4", .longIndex = 5, .index = 3}, {-1}},
     .finalWords = {"--thr", "4"},
     .finalIndex = 3},
    {.name = "AbbreviationWithEquals",
     .words = {"--i=9"},
     .steps = {{.result = 5, .argument = "9", .longIndex = 4}, {-1}},
     .finalWords = {"--i=9"},
     .finalIndex = 2},
    {.name = "AbbreviatedNoBind",
     .words = {"--no-b"},
     .steps = {{.result = 4, .longIndex = 3}, {-1}},
     .finalWords = {"--no-b"},
     .finalIndex = 2},
    {.name = "ExactMatchBeatsLongerName",
     .words = {"--no-write"},
     .steps = {{.result = 2, .longIndex = 1}, {-1}},
     .finalWords = {"--no-write"},
     .finalIndex = 2},
    {.name = "PrefixOfTheLongerName",
     .words = {"--no-write-"},
     .steps = {{.result = 3, .longIndex = 2}, {-1}},
     .finalWords = {"--no-write-"},
     .finalIndex = 2},
    {.name = "EveryEntryByFullName",
     .words = {"--append", "--no-write", "--no-write-to-memory", "--no-bind-to-core",
               "--iterations", "2", "--threads", "3", "--help"},
     .steps = {{.result = 7, .longIndex = 0},
               {.result = 2, .longIndex = 1},
               {.result = 3, .longIndex = 2},
               {.result = 4, .longIndex = 3},
               {.result = 5, .argument = "2", .longIndex = 4},
               {.result = 6, .argument = "3", .longIndex = 5},
               {.result = 1, .longIndex = 6},
               {-1}},
     .finalWords = {"--append", "--no-write", "--no-write-to-memory", "--no-bind-to-core",
                    "--iterations", "2", "--threads", "3", "--help"},
     .finalIndex = 10},
    // Entries beyond the first seven come after them in the table.
    {.name = "SkipVendorCheckByFullAndByShortestName",
     .words = {"--skip-vendor-check", "--s"},
     .steps = {{.result = 9, .longIndex = 8}, {.result = 9, .longIndex = 8}, {-1}},
     .finalWords = {"--skip-vendor-check", "--s"},
     .finalIndex = 3},
    {.name = "EntryOfMoreGenerators",
     .words = {"--more-generators"},
     .steps = {{.result = 10, .longIndex = 11}, {-1}},
     .finalWords = {"--more-generators"},
     .finalIndex = 2},
    {.name = "SingleLetterHelp",
     .words = {"--h"},
     .steps = {{.result = 1, .longIndex = 6}, {-1}},
     .finalWords = {"--h"},
     .finalIndex = 2},
    {.name = "LongOptionsAmongOperands",
     .words = {"a", "--thr", "2", "b", "--no-w"},
     .steps = {{.result = 6, .argument = "2", .longIndex = 5}, {optionError}, {-1}},
     .finalWords = {"--thr", "2", "--no-w", "a", "b"},
     .finalIndex = 4,
     .standardError = "ambiguous option -- no-w\n"},

    // Long options: arguments.
    {.name = "LongArgumentMissing",
     .words = {"--threads"},
     .steps = {{.result = optionError, .index = 2}, {-1}},
     .finalWords = {"--threads"},
     .finalIndex = 2,
     .standardError = "option requires an argument -- threads\n",
     .offending = 6},
    {.name = "AbbreviatedLongArgumentMissing",
     .words = {"--it"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--it"},
     .finalIndex = 2,
     .standardError = "option requires an argument -- it\n",
     .offending = 5},
    {.name = "EmptyArgumentAfterEquals",
     .words = {"--threads="},
     .steps = {{.result = 6, .argument = "", .longIndex = 5}, {-1}},
     .finalWords = {"--threads="},
     .finalIndex = 2},
    {.name = "LongNextWordIsArgumentEvenWithDash",
     .words = {"--threads", "-v"},
     .steps = {{.result = 6, .argument = "-v", .longIndex = 5, .index = 3}, {-1}},
     .finalWords = {"--threads", "-v"},
     .finalIndex = 3},
    {.name = "LongArgumentAfterEquals",
     .words = {"--threads=2"},
     .steps = {{.result = 6, .argument = "2", .longIndex = 5}, {-1}},
     .finalWords = {"--threads=2"},
     .finalIndex = 2},
    {.name = "ArgumentMayHoldEquals",
     .words = {"--threads=2=3"},
     .steps = {{.result = 6, .argument = "2=3", .longIndex = 5}, {-1}},
     .finalWords = {"--threads=2=3"},
     .finalIndex = 2},

    // Long options: errors.
    {.name = "Ambiguous",
     .words = {"--no"},
     .steps = {{.result = optionError, .index = 2}, {-1}},
     .finalWords = {"--no"},
     .finalIndex = 2,
     .standardError = "ambiguous option -- no\n"},
    {.name = "AmbiguousWithValue",
     .words = {"--no=1"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--no=1"},
     .finalIndex = 2,
     .standardError = "ambiguous option -- no\n"},
    {.name = "EmptyNameMatchesEveryEntry",
     .words = {"--="},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--="},
     .finalIndex = 2,
     .standardError = "ambiguous option -- \n"},
    {.name = "NoArgumentOptionWithValue",
     .words = {"--no-write=1"},
     .steps = {{.result = optionError, .index = 2}, {-1}},
     .finalWords = {"--no-write=1"},
     .finalIndex = 2,
     .standardError = "option doesn't take an argument -- no-write\n",
     .offending = 2},
    {.name = "NoArgumentOptionWithEmptyValue",
     .words = {"--no-write-to-memory="},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--no-write-to-memory="},
     .finalIndex = 2,
     .standardError = "option doesn't take an argument -- no-write-to-memory\n",
     .offending = 3},
    {.name = "AbbreviatedNoArgumentOptionWithValue",
     .words = {"--he=x"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--he=x"},
     .finalIndex = 2,
     .standardError = "option doesn't take an argument -- he\n",
     .offending = 1},
    {.name = "UnknownWithValue",
     .words = {"--foo=bar"},
     .steps = {{.result = optionError, .index = 2}, {-1}},
     .finalWords = {"--foo=bar"},
     .finalIndex = 2,
     .standardError = "unknown option -- foo=bar\n"},
    {.name = "LongerThanEveryName",
     .words = {"--helpme"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--helpme"},
     .finalIndex = 2,
     .standardError = "unknown option -- helpme\n"},
    {.name = "CaseMatters",
     .words = {"--Help"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--Help"},
     .finalIndex = 2,
     .standardError = "unknown option -- Help\n"},
    {.name = "ThreeDashes",
     .words = {"---x"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"---x"},
     .finalIndex = 2,
     .standardError = "unknown option -- -x\n"},
    {.name = "QuietIsNoOption",
     .words = {"--quiet"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--quiet"},
     .finalIndex = 2,
     .standardError = "unknown option -- quiet\n"},
    {.name = "PercentSignsReachStandardErrorUnchanged",
     .words = {"--100%s%n%d", "--no%s="},
     .steps = {{optionError}, {optionError}, {-1}},
     .finalWords = {"--100%s%n%d", "--no%s="},
     .finalIndex = 3,
     .standardError = "unknown option -- 100%s%n%d\nunknown option -- no%s=\n"},
    {.name = "MultibyteTextUnchanged",
     .words = {"--gr\xC3\xB6\xC3\x9F"
               "e=1"},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--gr\xC3\xB6\xC3\x9F"
                    "e=1"},
     .finalIndex = 2,
     .standardError = "unknown option -- gr\xC3\xB6\xC3\x9F"
                      "e=1\n"},

    // The message printer keeps at most 127 characters.
    {.name = "MessageOf200CharacterName",
     .words = {"--" + longName200},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--" + longName200},
     .finalIndex = 2,
     .standardError = "unknown option -- " + longName109 + "\n"},
    {.name = "MessageOf128CharactersIsCut",
     .words = {"--" + longName110},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--" + longName110},
     .finalIndex = 2,
     .standardError = "unknown option -- " + longName109 + "\n"},
    {.name = "MessageOf127CharactersIsWhole",
     .words = {"--" + longName109},
     .steps = {{optionError}, {-1}},
     .finalWords = {"--" + longName109},
     .finalIndex = 2,
     .standardError = "unknown option -- " + longName109 + "\n"},
};

// ValuesIn makes one test of each row, so a new row needs no further registration. GoogleTest
// requires the names given by caseName to be unique within the table and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, OptionParserCases, ::testing::ValuesIn(parserCases),
                         testsupport::caseName);

// Uses a long option that matches, because this is the case in which there is an index to store; a
// short option would not reach that step. The result must still be 1.
TEST_F(OptionParserTest, NullLongIndexIsAllowed) {
    ArgumentVector vector({"--help"});
    EXPECT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), 1);
}

// After 'v' the scanner still stands inside "-vh" with 'h' to come. Moving the index alone does
// not say that this rest is to be dropped; optionReset does.
TEST_F(OptionParserTest, ResetForgetsTheRestOfTheCluster) {
    ArgumentVector vector({"-vh", "-t", "3"});
    ASSERT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), 'v');
    // Position 2 is "-t", the word after the cluster.
    scanner_.optionIndex = 2;
    scanner_.optionReset = 1;
    // An 'h' here would mean that the old cluster was continued.
    EXPECT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), 't');
    EXPECT_STREQ(scanner_.optionArgument, "3");
    // The scanner has to clear the flag itself. If it stayed set, the next call would start afresh
    // again instead of carrying on.
    EXPECT_EQ(scanner_.optionReset, 0);
    EXPECT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), noMoreOptions);
}

// The scanner remembers skipped operands so that it can move them behind the options later. A
// reset must drop that memory too, or the new scan would move words that lie before its starting
// point.
TEST_F(OptionParserTest, ResetForgetsThePendingOperands) {
    ArgumentVector vector({"a", "-v", "b"});
    ASSERT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), 'v');
    // The new scan begins at "b"; the "a" skipped before is no longer its concern.
    scanner_.optionIndex = 3;
    // Only the flag changes the outcome here, as a scan that simply went on would end with "-v",
    // "a", "b" and index 2.
    scanner_.optionReset = 1;
    EXPECT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), noMoreOptions);
    // Nothing has moved: "a" stays in front of "-v", and the index stays at "b", the first operand
    // of the new scan.
    EXPECT_EQ(vector.words(), (std::vector<std::string>{"a", "-v", "b"}));
    EXPECT_EQ(scanner_.optionIndex, 3);
}

// Position 0 is the program name, so a caller that sets the index to 0 must get a scan from the
// first real word. This is checked with and without words to scan.
TEST_F(OptionParserTest, IndexZeroIsTakenAsOne) {
    ArgumentVector empty({});
    scanner_.optionIndex = 0;
    EXPECT_EQ(scanner_.nextOption(empty.argc(), empty.argv(), nullptr), noMoreOptions);
    // The index is corrected even though there was nothing to read, so a caller can use it as the
    // start of the (empty) operands.
    EXPECT_EQ(scanner_.optionIndex, 1);

    ArgumentVector vector({"-v"});
    scanner_.optionIndex = 0;
    // The same scanner has already finished a scan, so the flag marks this vector as a new one.
    scanner_.optionReset = 1;
    EXPECT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), 'v');
    // "-v" was read at position 1, so the index is one past it. Had 0 been kept as the start, the
    // program name would have been taken for an operand.
    EXPECT_EQ(scanner_.optionIndex, 2);
}

// The first scan turns the words into "-v", "--thr", "2", "-n1", "a", "b". Scanning that order
// again must find the same options and change nothing more.
TEST_F(OptionParserTest, SecondScanAfterResetGivesTheSameOptions) {
    ArgumentVector vector({"a", "-v", "--thr", "2", "b", "-n1"});
    const std::vector<Observed> first = scanAll(scanner_, vector);
    // Taken between the scans: the second one is compared with the reordered words, not with those
    // the test began with.
    const std::vector<std::string> reordered = vector.words();
    scanner_.optionIndex = 1;
    scanner_.optionReset = 1;
    const std::vector<Observed> second = scanAll(scanner_, vector);

    // Fatal, because the loop reads both records at the same position.
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Only results and arguments are compared, since the positions rightly differ: after "-v"
        // the index is 3 in the first scan, where "a" came before it, and 2 in the second.
        EXPECT_EQ(second[i].result, first[i].result) << "call " << i + 1;
        EXPECT_EQ(second[i].argument, first[i].argument) << "call " << i + 1;
    }
    EXPECT_EQ(vector.words(), reordered);
    // Four option words follow the program name, so the first operand is at 1 + 4 = 5.
    EXPECT_EQ(scanner_.optionIndex, 5);
}

// "-n5" leaves "5" as the argument. The failing "--threads" after it must reset this to null, or a
// caller could take the old "5" for the value of the refused option.
TEST_F(OptionParserTest, ErrorLeavesNoArgument) {
    ArgumentVector vector({"-n5", "--threads"});
    // Keeps the expected message about the missing argument out of the test's output; its text is
    // checked in the table and not here.
    testsupport::StandardErrorCapture standardError;
    ASSERT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), 'n');
    // Makes sure there is an argument to clear; without it the last check could pass for nothing.
    ASSERT_NE(scanner_.optionArgument, nullptr);
    EXPECT_EQ(scanner_.nextOption(vector.argc(), vector.argv(), nullptr), optionError);
    EXPECT_EQ(scanner_.optionArgument, nullptr);
}

// The second argument is data, not a format: its percent signs must come out unchanged. If it were
// formatted once more, "%%" would shrink to "%" and "%d" would ask for a value that nobody passed.
// The newline is the printer's own addition.
TEST_F(OptionParserTest, PrinterWritesTheFormattedTextAsItIs) {
    testsupport::StandardErrorCapture standardError;
    scanner_.printOptionError("<< %s >>", "%d%s%%");
    EXPECT_EQ(standardError.text(), "<< %d%s%% >>\n");
}

}  // namespace
