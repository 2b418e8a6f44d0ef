// The option loop: command lines into settings, and the command lines that end the program with
// the help text.
#include "tarvix/command_line/option_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "standard_error_capture.h"
#include "support/argument_vector.h"
#include "support/case_names.h"
#include "support/child.h"
#include "tarvix/command_line/help_text.h"
#include "tarvix/command_line/option_parser.h"
#include "tarvix/command_line/settings.h"

namespace {

using tarvix::Settings;
using testsupport::PrintTo;

using testsupport::ArgumentVector;

// Compares field by field with EXPECT, so one failing case reports every listed field that
// differs. A field added to Settings needs a line here, or the table cases cannot notice a wrong
// value in it. The thread counts are compared as a whole, so a stray value beyond numThreadCounts
// fails as well.
void expectSettings(const Settings& actual, const Settings& expected) {
    EXPECT_EQ(actual.bufferSize, expected.bufferSize);
    EXPECT_EQ(actual.writeToFile, expected.writeToFile);
    EXPECT_EQ(actual.bindToCore, expected.bindToCore);
    EXPECT_EQ(actual.writeToMemory, expected.writeToMemory);
    EXPECT_EQ(actual.threadCounts, expected.threadCounts);
    EXPECT_EQ(actual.iterations, expected.iterations);
    EXPECT_EQ(actual.append, expected.append);
    EXPECT_EQ(actual.numThreadCounts, expected.numThreadCounts);
    EXPECT_EQ(actual.verbosity, expected.verbosity);
    EXPECT_EQ(actual.vendorCheck, expected.vendorCheck);
    EXPECT_EQ(actual.moreGenerators, expected.moreGenerators);
    EXPECT_EQ(actual.jsonFile, expected.jsonFile);
    EXPECT_EQ(actual.csvFile, expected.csvFile);
    EXPECT_EQ(actual.generatorNames, expected.generatorNames);
    EXPECT_EQ(actual.generatorsGiven, expected.generatorsGiven);
    EXPECT_EQ(actual.progress, expected.progress);
    EXPECT_EQ(actual.details, expected.details);
}

// Every reading starts from the program's start: initial settings and a fresh parser.
class OptionLoopTest : public ::testing::Test {
  protected:
    // By the getopt convention this variable ends option reading at the first operand. Cases such
    // as OperandsAreIgnored place options after an operand, so a value inherited from the
    // environment must not reach them.
    void SetUp() override { unsetenv("POSIXLY_CORRECT"); }

    // Reads the words in this process; for command lines that do not end the program.
    static Settings read(std::vector<std::string> words, std::string* standardError = nullptr) {
        // Declared before the reading because argc() and argv() are taken from it; it has to live
        // until readCommandLine returns.
        ArgumentVector commandLine(std::move(words));
        // The capture has to be in place before the command line is read, otherwise messages of
        // the parser would go to the real standard error and the check for silence would prove
        // nothing.
        testsupport::StandardErrorCapture capture;
        const Settings settings = tarvix::readCommandLine(commandLine.argc(), commandLine.argv());
        const std::string written = capture.text();
        // The text is optional: a caller that passes no pointer, such as the double dash test,
        // checks the settings only.
        if (standardError != nullptr) {
            *standardError = written;
        }
        return settings;
    }

    // Reads the words in a child, for command lines that end the program.
    static testsupport::ProcessResult readInChild(std::vector<std::string> words) {
        // The lambda below holds this object by reference. That works because runInChild hands
        // back the finished result, exit code included, before this function returns and the words
        // are destroyed. Calling readCommandLine directly with such words would end the whole test
        // program.
        ArgumentVector commandLine(std::move(words));
        return testsupport::runInChild(
            [&] { tarvix::readCommandLine(commandLine.argc(), commandLine.argv()); });
    }

    // The expected text comes from the program's own print functions, run in a child so that their
    // output is collected the same way as that of the tested call. The help tests therefore check
    // which texts appear and in what order, not their wording, and need no change when the usage
    // text does.
    static std::string bannerAndUsage() {
        return testsupport::runInChild([] {
                   tarvix::printBanner();
                   tarvix::printUsage();
               })
            .standardOutput;
    }
};

// One command line and its effect. The effect is a function on the initial settings rather than a
// full Settings value, so a case states only what differs, and an empty function says that the
// words leave the defaults as they are.
struct SettingsCase {
    const char* name;
    std::vector<std::string> words;
    std::function<void(Settings&)> change;  // applied to the initial settings
};

// Names the case in test output instead of dumping its bytes.
class OptionLoopSettings : public OptionLoopTest,
                           public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(OptionLoopSettings, StoresWhatTheWordsSay) {
    const SettingsCase& c = GetParam();
    Settings expected;
    c.change(expected);
    std::string standardError;
    // The reading starts from its own initial settings, so an option that changes a field the case
    // does not mention fails here too.
    expectSettings(read(c.words, &standardError), expected);
    EXPECT_EQ(standardError, "");
}

// Fills the slots from the first one on and sets the number in use to match. It replaces earlier
// counts instead of adding to them, so a case calls it once with the full list, which must fit
// into threadCounts.
void counts(Settings& s, std::vector<std::int32_t> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        s.threadCounts[i] = values[i];
    }
    s.numThreadCounts = static_cast<std::int32_t>(values.size());
}

// Numbers too large for 32 bits are expected to end at this limit, not to wrap around: "-t
// 4294967298" is 2^32 + 2 and must not become 2.
constexpr std::int32_t int32Max = 2'147'483'647;

// Numeric texts never end the program in these cases. A value beyond the 32-bit range is held at
// its limit, and then anything below 1 becomes the option's default. So "-n 3000000000" gives the
// largest value, while "-n -3000000000" gives the default of 256, the same as "-n 0" or "-n abc".
// For -n and -i the default also replaces an earlier valid value: "-n 8 -n 0" ends at 256, not at
// 8.
const SettingsCase settingsCases[] = {
    {"NoWords", {}, [](Settings&) {}},
    {"OperandsAreIgnored", {"foo", "-n", "2", "bar"}, [](Settings& s) { s.bufferSize = 2; }},

    // -n: MByte, 256 for values below 1 and texts without digits.
    {"BufferSize", {"-n", "64"}, [](Settings& s) { s.bufferSize = 64; }},
    {"BufferSizeInSameWord", {"-n8"}, [](Settings& s) { s.bufferSize = 8; }},
    {"BufferSizeZero", {"-n", "0"}, [](Settings&) {}},
    {"BufferSizeNegative", {"-n", "-5"}, [](Settings&) {}},
    {"BufferSizeNotANumber", {"-n", "abc"}, [](Settings&) {}},
    {"BufferSizeEmpty", {"-n", ""}, [](Settings&) {}},
    {"BufferSizeAboveInt32", {"-n", "3000000000"}, [](Settings& s) { s.bufferSize = int32Max; }},
    // 2^32 + 1 would wrap to 1 if a 64-bit long were cut to 32 bits.
    {"BufferSizeWouldWrapToOne",
     {"-n", "4294967297"},
     [](Settings& s) { s.bufferSize = int32Max; }},
    {"BufferSizeBelowInt32", {"-n", "-3000000000"}, [](Settings&) {}},
    {"BufferSizeBeyondInt64",
     {"-n", "99999999999999999999"},
     [](Settings& s) { s.bufferSize = int32Max; }},
    {"BufferSizeLaterWins", {"-n", "8", "-n", "16"}, [](Settings& s) { s.bufferSize = 16; }},
    {"BufferSizeLaterDefaultWins", {"-n", "8", "-n", "0"}, [](Settings&) {}},

    // -i and --iterations: 12 for values below 1.
    {"Iterations", {"-i", "3"}, [](Settings& s) { s.iterations = 3; }},
    {"IterationsLong", {"--iterations=7"}, [](Settings& s) { s.iterations = 7; }},
    {"IterationsNotANumber", {"-i", "x"}, [](Settings&) {}},
    {"IterationsZero", {"--iterations", "0"}, [](Settings&) {}},
    {"IterationsLaterWins", {"-i", "3", "--it", "5"}, [](Settings& s) { s.iterations = 5; }},
    {"IterationsAboveInt32", {"-i", "2147483648"}, [](Settings& s) { s.iterations = int32Max; }},
    // -2^32 + 2 would wrap to 2 if a 64-bit long were cut to 32 bits.
    {"IterationsWouldWrapToTwo", {"-i", "-4294967294"}, [](Settings&) {}},
    {"IterationsLeadingBlanksAndSign", {"-i", "  +9"}, [](Settings& s) { s.iterations = 9; }},
    {"IterationsDigitsBeforeText", {"-i", "12abc"}, [](Settings& s) { s.iterations = 12; }},
    {"IterationsInt32Max", {"-i", "2147483647"}, [](Settings& s) { s.iterations = int32Max; }},

    // -t and --threads: accumulate, 1 for values below 1.
    {"OneCount", {"-t", "4"}, [](Settings& s) { counts(s, {4}); }},
    {"ThreeCounts",
     {"-t", "1", "-t", "2", "-t", "4"},
     [](Settings& s) {
         // Each -t adds one entry in the order given, unlike -n and -i, where the later value
         // replaces the earlier one.
         counts(s, {1, 2, 4});
     }},
    {"CountsOfBothSpellings",
     {"--threads", "3", "-t8", "--thr=5"},
     [](Settings& s) {
         // A separate word, a value attached to the letter and an abbreviation with an equals sign
         // all feed the same list, so 3, 8 and 5 keep their order across the spellings.
         counts(s, {3, 8, 5});
     }},
    {"CountZero", {"-t", "0"}, [](Settings& s) { counts(s, {1}); }},
    {"CountNegative", {"-t", "-3"}, [](Settings& s) { counts(s, {1}); }},
    {"CountNotANumber", {"-t", "abc"}, [](Settings& s) { counts(s, {1}); }},
    {"CountEmptyAfterEquals", {"--threads="}, [](Settings& s) { counts(s, {1}); }},
    {"CountAboveInt32", {"-t", "4294967298"}, [](Settings& s) { counts(s, {int32Max}); }},
    {"CountWouldWrapToTwo", {"-t", "-4294967294"}, [](Settings& s) { counts(s, {1}); }},

    // Switches.
    {"NoWrite", {"--no-write"}, [](Settings& s) { s.writeToFile = false; }},
    // The implication on writeToFile is the preparation's, not the loop's.
    {"NoWriteToMemoryAlone",
     {"--no-write-to-memory"},
     [](Settings& s) { s.writeToMemory = false; }},
    {"NoBindToCore", {"--no-bind-to-core"}, [](Settings& s) { s.bindToCore = false; }},
    {"Append", {"--append"}, [](Settings& s) { s.append = true; }},
    {"MoreGenerators", {"--more-generators"}, [](Settings& s) { s.moreGenerators = true; }},
    {"MoreGeneratorsAbbreviated", {"--m"}, [](Settings& s) { s.moreGenerators = true; }},
    {"AbbreviatedSwitches",
     {"--app", "--no-b"},
     [](Settings& s) {
         // An abbreviation needs just enough letters to be unique. "--no-b" fits only
         // --no-bind-to-core, whereas "--no" also fits the two --no-write options and is an error
         // in the help cases.
         s.append = true;
         s.bindToCore = false;
     }},
    {"SkipVendorCheck",
     {"--skip-vendor-check"},
     [](Settings& s) { s.vendorCheck = generators::VendorCheck::skipped; }},
    // No other long option begins with s.
    {"SkipVendorCheckAbbreviated",
     {"--s", "-t", "2"},
     [](Settings& s) {
         s.vendorCheck = generators::VendorCheck::skipped;
         // The count after the switch shows that the switch takes no argument: "-t" is still read
         // as an option of its own.
         counts(s, {2});
     }},
    // Result files: the last name given wins; an abbreviation names the option too.
    {"ResultFiles",
     {"--json", "r.json", "--csv=r.csv"},
     [](Settings& s) {
         s.jsonFile = "r.json";
         s.csvFile = "r.csv";
     }},
    {"ResultFilesAbbreviatedAndRepeated",
     {"--js", "a.json", "--c", "-x.csv", "--json=b.json"},
     [](Settings& s) {
         // "a.json" from the abbreviated option is overwritten by the later full spelling, so both
         // reach the same field.
         s.jsonFile = "b.json";
         // An option that requires an argument takes the next word even if it begins with a dash,
         // so "-x.csv" is a file name here and not an unknown option -x.
         s.csvFile = "-x.csv";
     }},
    // --generators: names between commas, blanks around them and empty items dropped, every
    // option's names added up; whether they name runs is the plan's to decide.
    {"Generators",
     {"--generators", "mt,pcg64"},
     [](Settings& s) {
         s.generatorNames = {"mt", "pcg64"};
         // Kept apart from the list because the list can be empty although the option was given.
         // The GeneratorsEmpty case sets only this flag, which lets the planning tell an empty
         // choice from no choice.
         s.generatorsGiven = true;
     }},
    {"GeneratorsWithBlanksEmptyItemsAndCase",
     {"--gen= MT , ,pcg64,, "},
     [](Settings& s) {
         // Cutting at the commas gives " MT ", " ", "pcg64", "" and " ". Trimming leaves two names
         // that are not empty, and the capital letters stay as typed.
         s.generatorNames = {"MT", "pcg64"};
         s.generatorsGiven = true;
     }},
    {"GeneratorsAddUp",
     {"--generators", "mt", "-t", "2", "--generators=mt,xyz"},
     [](Settings& s) {
         // A name given twice stays twice and "xyz" is accepted as it is, since the loop only
         // collects and does not compare names with the table of runs.
         s.generatorNames = {"mt", "mt", "xyz"};
         s.generatorsGiven = true;
         counts(s, {2});
     }},
    {"GeneratorsEmpty", {"--generators", ""}, [](Settings& s) { s.generatorsGiven = true; }},
    {"ProgressAndDetails",
     {"--p", "--d"},
     [](Settings& s) {
         s.progress = true;
         s.details = true;
     }},
    {"VerboseTwice", {"-v", "-v"}, [](Settings& s) { s.verbosity = 2; }},
    {"VerboseClustered", {"-vv"}, [](Settings& s) { s.verbosity = 2; }},
    {"VerboseMixed", {"-vvv", "-v"}, [](Settings& s) { s.verbosity = 4; }},
    {"Everything",
     {"-v", "-n", "32", "-i", "2", "-t", "2", "--threads", "4", "--append", "--no-write",
      "--no-bind-to-core", "--no-write-to-memory"},
     [](Settings& s) {
         s.verbosity = 1;
         s.bufferSize = 32;
         s.iterations = 2;
         // Both counts must arrive although one comes from -t and the other from --threads, with
         // options of other kinds before and after them.
         counts(s, {2, 4});
         s.append = true;
         s.writeToFile = false;
         s.bindToCore = false;
         // Here --no-write is given as well, so a false writeToFile does not come from this
         // switch. NoWriteToMemoryAlone covers the switch by itself.
         s.writeToMemory = false;
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, OptionLoopSettings, ::testing::ValuesIn(settingsCases),
                         testsupport::caseName);

TEST_F(OptionLoopTest, Only256CountsAreStoredAndTheRestIgnoredSilently) {
    std::vector<std::string> words;
    std::vector<std::int32_t> stored;
    for (int i = 1; i <= 300; ++i) {
        words.push_back("-t");
        words.push_back(std::to_string(i));
        if (i <= 256) {
            stored.push_back(i);
        }
    }
    Settings expected;
    counts(expected, stored);
    std::string standardError;
    const Settings settings = read(words, &standardError);
    expectSettings(settings, expected);
    EXPECT_EQ(standardError, "");
    // Said only with --progress, which reads this count.
    EXPECT_EQ(settings.deviations.droppedThreadCounts, 44);
}

struct DeviationCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> ignoredWords;
    std::vector<tarvix::ReplacedValue> replacedValues;
};

// What --progress tells of a command line: the words the program does not read (after the
// options, after "--") and the values it does not take as written, with the value it takes.
TEST_F(OptionLoopTest, TheWordsNotReadAndTheValuesNotTakenAsWrittenAreNoted) {
    const std::vector<DeviationCase> cases{
        {"AsWritten", {"-n", "64", "-i", "+4", "--threads=8"}, {}, {}},
        {"ThreadCountsWithoutTheirOption", {"-t", "1", "2", "4"}, {"2", "4"}, {}},
        {"AfterDoubleDash", {"--", "-n", "4"}, {"-n", "4"}, {}},
        {"BelowOneOrNoNumber",
         {"-n", "0.5", "--iterations", "x", "-t", "0", "-i", ""},
         {},
         {{"-n", "0.5", 256, true},
          {"--iterations", "x", 12, true},
          {"-t", "0", 1, true},
          {"-i", "", 12, true}}},
        {"OnlyTheLeadingNumber",
         {"-n1.5", "--threads", "4,8", "-n", "3000000000"},
         {},
         {{"-n", "1.5", 1, false},
          {"--threads", "4,8", 4, false},
          {"-n", "3000000000", int32Max, false}}},
    };
    for (const DeviationCase& c : cases) {
        const Settings settings = read(c.words);
        EXPECT_EQ(settings.deviations.ignoredWords, c.ignoredWords) << c.name;
        const auto& replaced = settings.deviations.replacedValues;
        ASSERT_EQ(replaced.size(), c.replacedValues.size()) << c.name;
        for (std::size_t i = 0; i < replaced.size(); ++i) {
            EXPECT_EQ(replaced[i].option, c.replacedValues[i].option) << c.name;
            EXPECT_EQ(replaced[i].text, c.replacedValues[i].text) << c.name;
            EXPECT_EQ(replaced[i].used, c.replacedValues[i].used) << c.name;
            EXPECT_EQ(replaced[i].byDefault, c.replacedValues[i].byDefault) << c.name;
        }
        EXPECT_EQ(settings.deviations.droppedThreadCounts, 0) << c.name;
    }
}

// One command line that ends the program, with the exact error text and the exit code. The error
// text is empty when help was asked for.
struct HelpCase {
    const char* name;
    std::vector<std::string> words;
    std::string standardError;
    int exitCode;
};

// Names the case in test output instead of dumping its bytes.
class OptionLoopHelp : public OptionLoopTest, public ::testing::WithParamInterface<HelpCase> {};

// A help request ends the program with banner, usage text and exit code 0; every error that the
// parser reports with the same text but exit code 1, so that the mistake does not pass as success.
TEST_P(OptionLoopHelp, BannerAndUsageThenTheExitCode) {
    const HelpCase& c = GetParam();
    // A child is needed because each of these command lines ends the process that reads it.
    const auto result = readInChild(c.words);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Compared in full, so a text printed twice, or an error message that strays into standard
    // output, fails the case.
    EXPECT_EQ(result.standardOutput, bannerAndUsage());
    EXPECT_EQ(result.standardError, c.standardError);
}

// Reading ends at the first help request or error, and that one decides the exit code: "-h -x"
// gives 0, "-x -h" gives 1. In the Ambiguous case "--no-write-t" is long enough to be unique and
// passes, so the message names only "no". An empty file name counts as a missing argument, whereas
// the settings cases accept an empty text for -n, --threads and --generators.
const HelpCase helpCases[] = {
    {"ShortH", {"-h"}, "", 0},
    {"LongHelp", {"--help"}, "", 0},
    {"QuestionMark", {"-?"}, "", 0},
    {"AbbreviatedHelp", {"--he"}, "", 0},
    {"AfterOtherOptions", {"-v", "-t", "2", "-n", "8", "-h", "-t", "4"}, "", 0},
    {"InClusterAfterVerbose", {"-vh"}, "", 0},
    {"UnknownShort", {"-q"}, "unknown option -- q\n", 1},
    {"UnknownLong", {"--quiet"}, "unknown option -- quiet\n", 1},
    {"Ambiguous", {"--no-write-t", "--no"}, "ambiguous option -- no\n", 1},
    {"UnwantedArgument", {"--append=yes"}, "option doesn't take an argument -- append\n", 1},
    {"MissingShortArgument", {"-v", "-n"}, "option requires an argument -- n\n", 1},
    {"MissingLongArgument", {"--threads"}, "option requires an argument -- threads\n", 1},
    {"StopsAtTheFirstError", {"-x", "-y"}, "unknown option -- x\n", 1},
    {"HelpAfterAnError", {"-x", "-h"}, "unknown option -- x\n", 1},
    {"ErrorAfterHelpIsNeverRead", {"-h", "-x"}, "", 0},
    {"EmptyJsonFileName", {"--json", ""}, "option requires an argument -- json\n", 1},
    {"EmptyCsvFileNameAfterEquals", {"--csv="}, "option requires an argument -- csv\n", 1},
    {"SkipVendorCheckWithValue",
     {"--skip-vendor-check=1"},
     "option doesn't take an argument -- skip-vendor-check\n",
     1},
};

INSTANTIATE_TEST_SUITE_P(Table, OptionLoopHelp, ::testing::ValuesIn(helpCases),
                         testsupport::caseName);

// A result that is no option of the program: the usage text alone and exit code 1.
TEST_F(OptionLoopTest, UnhandledResultPrintsUsageAloneAndFails) {
    // Printed without the banner, so the comparison below fails if this path also prints the
    // banner that a help request shows.
    const std::string usage = testsupport::runInChild([] { tarvix::printUsage(); }).standardOutput;
    for (const std::int32_t result : {0, 100, -2, std::int32_t{'x'}, std::int32_t{'q'}, 200}) {
        const auto child = testsupport::runInChild([=] {
            // The settings are created inside the child because applyOption ends that process;
            // nothing written to them could come back to the test.
            Settings settings;
            // The argument "1" would be a usable number for a numeric option, so the failure has
            // to come from the result value and not from a bad argument.
            tarvix::applyOption(settings, result, "1", false);
        });
        // The tested value is added to each message because the loop runs several children, and a
        // failure would not otherwise tell which one it was.
        EXPECT_EQ(child.exitCode, 1) << result;
        EXPECT_EQ(child.standardOutput, usage) << result;
        EXPECT_EQ(child.standardError, "") << result;
    }
}

// After "--" the words are operands. A "-h" read as an option would end this test program, since
// the reading happens in this process, and "-n 4" would change the buffer size; only the verbosity
// from before the dashes may differ from the defaults.
TEST_F(OptionLoopTest, ReadingStopsAtDoubleDash) {
    Settings expected;
    expected.verbosity = 1;
    expectSettings(read({"-v", "--", "-h", "-n", "4"}), expected);
}

}  // namespace
