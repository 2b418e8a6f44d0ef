/*
 * Checks the JSON and CSV documents that describe a call's measurements, the encoders for strings,
 * numbers and CSV fields, the warnings about weak figures, and the size estimates for both
 * documents. Many tests start from quietRecord(), a fixed record that raises no warning, change
 * the few members under test and render the result through jsonOf() or csvOf(). The expected texts
 * are literals, so member order, indentation and number formats count as much as the values.
 * Warnings are tested both as a list and as the documents show them. The last suite goes another
 * way: it plans a call from settings and compares the recorder's estimates with documents made
 * from the widest runs.
 */
#include "tarvix/results/result_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "tarvix/command_line/call_planning.h"
#include "tarvix/common/json_strings.h"
#include "tarvix/results/result_recorder.h"
#include "tarvix/results/weak_figures.h"

namespace {

using generators::CatalogueEntry;
using tarvix::MeasurementRecord;
using tarvix::RunResult;
using testsupport::PrintTo;

// Two runs as the program's table describes them: a generator that records its state, and one
// that executes the processor's instruction.
const CatalogueEntry marsaglia{.name = "mwc", .label = "Marsaglia", .fileName = "mwc.dat"};
// The instruction set here shows in the JSON as "hardware_random"; marsaglia leaves the member at
// its default, which shows as "none".
const CatalogueEntry tarvix64{.name = "tarvix64",
                              .label = "tarvix64",
                              .fileName = "tarvix64.dat",
                              .instruction = generators::Instruction::hardwareRandom};

// The format of a call with --json: its JSON holds the workers' start states.
const tarvix::ResultFormat withStartStates{"a.json", "", true};

// Start states are switched on in this format, yet a run that recorded none still gets no
// "workers" list, so tests of other members can share it.
std::string jsonOf(const MeasurementRecord& record) {
    return tarvix::jsonDocument(record, withStartStates);
}

// Takes the same format as the JSON although the CSV holds no start states; the worker test checks
// that on a record that has some.
std::string csvOf(const MeasurementRecord& record) {
    return tarvix::csvDocument(record, withStartStates);
}

// Sets only what identifies a run, and its rate; times, processors, pins and start states keep the
// defaults of RunResult. The rate counts units of 1,048,576 bytes per second: 512 becomes
// 536870912 as bytes_per_second in the JSON, and stays 512.00 in the CSV.
RunResult runOf(const CatalogueEntry& generator, std::int32_t threads, double rate = 0) {
    RunResult run;
    run.generator = generator;
    run.threadCount = threads;
    run.rate = rate;
    return run;
}

// A run whose wall time is `wallUs` microseconds of a counter at 1 MHz.
RunResult measuredRun(const CatalogueEntry& generator, std::int32_t threads, std::int64_t bestMs,
                      std::int64_t wallUs, double rate, std::int64_t invalid,
                      tarvix::PassSpread passes) {
    RunResult run = runOf(generator, threads, rate);
    // The best time is set apart from the pass times and not derived from them, so a caller that
    // wants a consistent run has to choose both to fit.
    run.averageBestMs = bestMs;
    run.wall = {wallUs, 1'000'000};
    // Has to follow the assignment to run.wall, from which it is computed: 93'000 ticks at
    // 1'000'000 per second give 93 ms.
    run.wallMs = run.wall.wholeMilliseconds();
    run.invalid = invalid;
    // In the order shortest, median, longest, in microseconds. The JSON repeats the median in
    // milliseconds as cpu_time: 30250 becomes 30.25.
    run.passMicroseconds = passes;
    return run;
}

// A quiet machine and two runs whose passes are long and even: no warning at all.
MeasurementRecord quietRecord() {
    // Several tests count on this record raising no warning, so changed figures must stay within
    // the limits: the shortest passes, 30100.5 and 40000 us, are above 20 ms, the longest are
    // about 1% and 0.5% above them, one and two threads run on 3 allowed processors, the governor
    // is "performance" and no hypervisor is present.
    MeasurementRecord record;
    record.date = "2026-12-22T06:14:51+00:00";
    record.executable = "./tarvix";
    record.version = "0.1.0";
    record.machine.hostName = "lab-1";
    record.machine.numCpus = 4;
    record.machine.numCpusAllowed = 3;
    record.machine.mhzPerCpu = 3400;
    record.machine.frequencyGovernor = "performance";
    record.machine.caches = {{"Data", 1, 32768, 2}, {"Unified", 3, 33554432, 8}};
    record.machine.loadAverage = {0.5, 0.25, 0};
    record.machine.processor = {"AuthenticAMD", "AMD EPYC 7742", false};
    record.settings.asGiven.bufferMbyte = 16;
    // Nothing in this function parses these arguments. The buffer size, iterations and thread
    // counts they name are set by hand in the lines around them, and both forms appear in the
    // expected JSON.
    record.settings.asGiven.arguments = {"-n", "16", "-i", "3",      "-t",
                                         "1",  "-t", "2",  "--json", "a.json"};
    // The wall time is divided by this count for real_time: 93 ms / 3 = 31 and 121 ms / 3 =
    // 40.333333333333336.
    record.settings.effective.iterations = 3;
    record.settings.effective.threadCounts = {1, 2};
    record.runs = {
        measuredRun(marsaglia, 1, 30, 93'000, 512, 0, {30100.5, 30250, 30400.25}),
        measuredRun(tarvix64, 2, 40, 121'000, 800.25, 3, {40000, 40100, 40200}),
    };
    record.runs[0].allowedProcessors = 3;
    // A list of processor numbers with one element per worker, not a count: the only worker of
    // this run sits on processor 2.
    record.runs[0].pinnedProcessors = {2};
    // The second run's workers were not pinned.
    record.runs[1].allowedProcessors = 3;
    return record;
}

TEST(ResultFiles, JsonDocumentHasGoogleBenchmarksContextAndEntriesWithOurFieldsBeside) {
    // Compares the whole document, down to the line end after the last brace, so a member that is
    // added, moved or renamed anywhere has to be changed here too. Settings that quietRecord()
    // does not touch, such as write_to_memory and append, show their defaults, and a changed
    // default fails this test as well.
    EXPECT_EQ(jsonOf(quietRecord()), R"({
  "context": {
    "date": "2026-12-22T06:14:51+00:00",
    "host_name": "lab-1",
    "executable": "./tarvix",
    "num_cpus": 4,
    "num_cpus_allowed": 3,
    "mhz_per_cpu": 3400,
    "cpu_scaling_enabled": false,
    "caches": [
      {
        "type": "Data",
        "level": 1,
        "size": 32768,
        "num_sharing": 2
      },
      {
        "type": "Unified",
        "level": 3,
        "size": 33554432,
        "num_sharing": 8
      }
    ],
    "load_avg": [
      0.5,
      0.25,
      0
    ],
    "library_build_type": "release",
    "vendor": "AuthenticAMD",
    "model_name": "AMD EPYC 7742",
    "hypervisor_present": false,
    "frequency_governor": "performance",
    "tarvix_version": "0.1.0",
    "settings": {
      "buffer_mbyte": 16,
      "iterations": 3,
      "thread_counts": [
        1,
        2
      ],
      "write_to_file": true,
      "write_to_memory": true,
      "bind_to_core": true,
      "append": false,
      "arguments": [
        "-n",
        "16",
        "-i",
        "3",
        "-t",
        "1",
        "-t",
        "2",
        "--json",
        "a.json"
      ]
    },
    "warnings": []
  },
  "benchmarks": [
    {
      "name": "Marsaglia/threads:1",
      "family_index": 0,
      "per_family_instance_index": 0,
      "run_name": "Marsaglia/threads:1",
      "run_type": "iteration",
      "repetitions": 1,
      "repetition_index": 0,
      "threads": 1,
      "iterations": 3,
      "real_time": 31,
      "cpu_time": 30.25,
      "time_unit": "ms",
      "bytes_per_second": 536870912,
      "label": "Marsaglia",
      "run": "mwc",
      "instruction": "none",
      "best_ms": 30,
      "wall_ms": 93,
      "pass_us_min": 30100.5,
      "pass_us_median": 30250,
      "pass_us_max": 30400.25,
      "invalid": 0,
      "exceeded": 0,
      "num_cpus_allowed": 3,
      "pinned_cpus": [
        2
      ],
      "file": "mwc.dat"
    },
    {
      "name": "tarvix64/threads:2",
      "family_index": 1,
      "per_family_instance_index": 0,
      "run_name": "tarvix64/threads:2",
      "run_type": "iteration",
      "repetitions": 1,
      "repetition_index": 0,
      "threads": 2,
      "iterations": 3,
      "real_time": 40.333333333333336,
      "cpu_time": 40.1,
      "time_unit": "ms",
      "bytes_per_second": 839122944,
      "label": "tarvix64",
      "run": "tarvix64",
      "instruction": "hardware_random",
      "best_ms": 40,
      "wall_ms": 121,
      "pass_us_min": 40000,
      "pass_us_median": 40100,
      "pass_us_max": 40200,
      "invalid": 3,
      "exceeded": 0,
      "num_cpus_allowed": 3,
      "pinned_cpus": [],
      "file": "tarvix64.dat"
    }
  ]
}
)");
}

TEST(ResultFiles, CsvDocumentHasCommentsHeaderAndOneRowPerRunWithPrintedFigures) {
    // Whole milliseconds are printed as integers, the rate with two decimals and pass times with
    // three, so 30100.5 becomes 30100.500, whereas the JSON keeps the shortest form. A run without
    // pins has the word none in the last column instead of an empty field. With no warnings, the
    // column header follows the model line directly.
    EXPECT_EQ(csvOf(quietRecord()),
              "# tarvix 0.1.0\n"
              "# date: 2026-12-22T06:14:51+00:00\n"
              "# host: lab-1\n"
              "# model: AMD EPYC 7742\n"
              "threads,label,best_ms,wall_ms,rate_mbyte_s,pass_us_min,pass_us_median,pass_us_max,"
              "invalid,exceeded,num_cpus_allowed,pinned_cpus\n"
              "1,Marsaglia,30,93,512.00,30100.500,30250.000,30400.250,0,0,3,2\n"
              "2,tarvix64,40,121,800.25,40000.000,40100.000,40200.000,3,0,3,none\n");
}

TEST(ResultFiles, EveryRunIsAnEntryAndARepeatedThreadCountIsARepetition) {
    auto record = quietRecord();
    // The label decides the family, numbered by first appearance: Dummy Byte is 0 and Marsaglia 1.
    // Within a family each new thread count gets the next instance index, so 2 threads are 0 and 4
    // threads are 1. The first and last runs agree in both and are therefore repetitions 0 and 1
    // of 2, although other runs lie between them.
    record.runs = {runOf({.label = "Dummy Byte"}, 2), runOf({.label = "Marsaglia"}, 2),
                   runOf({.label = "Dummy Byte"}, 4), runOf({.label = "Dummy Byte"}, 2)};
    const std::string json = jsonOf(record);
    // Cuts out the start of the entry with the given index, from its "name" up to its "threads"
    // member. Both searches include the quotation marks: "run_name" does not match the first, nor
    // does the "/threads:2" inside a name match the second.
    const auto entryOf = [&](int occurrence) {
        std::size_t at = json.find("\"benchmarks\"");
        for (int i = 0; i <= occurrence; ++i) {
            // Starting one character further on steps past the previous match; without it the
            // search would find the same entry again.
            at = json.find("\"name\"", at + 1);
        }
        return json.substr(at, json.find("\"threads\"", at) - at);
    };
    // Builds the text that entryOf() should return. It ends in a comma, a line end and six spaces
    // because entryOf() cuts directly before the next member's opening quotation mark.
    const auto numbers = [](const char* name, int family, int instance, int repetitions,
                            int repetition) {
        return std::string("\"name\": \"") + name +
               "\",\n      \"family_index\": " + std::to_string(family) +
               ",\n      \"per_family_instance_index\": " + std::to_string(instance) +
               ",\n      \"run_name\": \"" + name +
               "\",\n      \"run_type\": \"iteration\",\n      \"repetitions\": " +
               std::to_string(repetitions) +
               ",\n      \"repetition_index\": " + std::to_string(repetition) + ",\n      ";
    };
    EXPECT_EQ(entryOf(0), numbers("Dummy Byte/threads:2", 0, 0, 2, 0));
    EXPECT_EQ(entryOf(1), numbers("Marsaglia/threads:2", 1, 0, 1, 0));
    EXPECT_EQ(entryOf(2), numbers("Dummy Byte/threads:4", 0, 1, 1, 0));
    EXPECT_EQ(entryOf(3), numbers("Dummy Byte/threads:2", 0, 0, 2, 1));
    EXPECT_EQ(csvOf(record).find("2,Dummy Byte,") != std::string::npos, true);
}

// Each worker's processor in worker order; a pin that the system refused is null in JSON and "-"
// in CSV.
TEST(ResultFiles, PinnedProcessorsAreListedPerWorkerWithRefusedPinsMarked) {
    auto record = quietRecord();
    // With one run left, its entry closes without a comma, which the expected text below relies
    // on. The thread count is raised to 4 to match the four pins.
    record.runs.resize(1);
    record.runs[0].threadCount = 4;
    record.runs[0].allowedProcessors = 3;
    // Processor 5 stands here twice on purpose: the list is per worker, so duplicates are kept and
    // the order is not sorted. The -1 is the mark of a refused pin.
    record.runs[0].pinnedProcessors = {5, 7, -1, 5};
    const std::string json = jsonOf(record);
    EXPECT_NE(json.find("      \"num_cpus_allowed\": 3,\n"
                        "      \"pinned_cpus\": [\n"
                        "        5,\n"
                        "        7,\n"
                        "        null,\n"
                        "        5\n"
                        "      ],\n"
                        "      \"file\": \"mwc.dat\"\n"
                        "    }\n"),
              std::string::npos)
        << json;
    // The row's last four columns: invalid, exceeded, allowed processors and the pins. The pins
    // are separated by spaces, so the list stays one CSV field without quotes.
    EXPECT_NE(csvOf(record).find(",0,0,3,5 7 - 5\n"), std::string::npos);
}

// Where each worker's stream began: the file, then per worker its offset (null without a file) and
// its state's words in lower-case hexadecimal, 64-bit words whole.
TEST(ResultFiles, WorkerStartsFollowThePinnedProcessorsWithTheirWordsInHexadecimal) {
    auto record = quietRecord();
    record.runs.resize(2);
    record.runs[0].threadCount = 2;
    // Each start is a pair of state words and file offset. Words are written without leading
    // zeros, so 0 is "0" and 0xDEADBEEF has eight digits, while the word with all 64 bits set
    // checks that nothing is cut to 32 bits or passes through a floating-point number.
    record.runs[0].workerStarts = {{{0xDEADBEEF, 0}, 4096},
                                   {{0xFFFFFFFFFFFFFFFF, 1}, std::nullopt}};
    const std::string json = jsonOf(record);
    EXPECT_NE(json.find("      ],\n"
                        "      \"file\": \"mwc.dat\",\n"
                        "      \"workers\": [\n"
                        "        {\n"
                        "          \"file_offset\": 4096,\n"
                        "          \"start_state\": [\n"
                        "            \"deadbeef\",\n"
                        "            \"0\"\n"
                        "          ]\n"
                        "        },\n"
                        "        {\n"
                        "          \"file_offset\": null,\n"
                        "          \"start_state\": [\n"
                        "            \"ffffffffffffffff\",\n"
                        "            \"1\"\n"
                        "          ]\n"
                        "        }\n"
                        "      ]\n"
                        "    },\n"),
              std::string::npos)
        << json;
    // A run without recorded starts has its file and no workers.
    EXPECT_EQ(json.find("\"workers\"", json.find("\"workers\"") + 1), std::string::npos);
    EXPECT_NE(json.find("      \"file\": \"tarvix64.dat\"\n    }\n"), std::string::npos) << json;
    // The CSV leaves start states out even though csvOf() passes a format that asks for them.
    EXPECT_EQ(csvOf(record).find("deadbeef"), std::string::npos);
    // A format without start states has no workers either, whatever the runs noted.
    const tarvix::ResultFormat withoutStartStates{"a.json", "", false};
    EXPECT_EQ(tarvix::jsonDocument(record, withoutStartStates).find("\"workers\""),
              std::string::npos);
}

// Every entry names its run, the instruction its generator executes and its file; the dummy's
// file, which it never writes, is null.
TEST(ResultFiles, EveryEntryNamesItsRunItsInstructionAndItsFile) {
    // A generator and the two members expected directly after its label; the label and the file
    // are worked out from the generator in the loop.
    struct Case {
        CatalogueEntry generator;
        std::string members;
    };
    const Case cases[] = {
        {marsaglia, "\"run\": \"mwc\",\n      \"instruction\": \"none\",\n"},
        {tarvix64, "\"run\": \"tarvix64\",\n      \"instruction\": \"hardware_random\",\n"},
        {{.name = "tarvixseed32",
          .label = "tarvixseed32",
          .fileName = "tarvixseed32.dat",
          .instruction = generators::Instruction::hardwareSeed},
         "\"run\": \"tarvixseed32\",\n      \"instruction\": \"hardware_seed\",\n"},
        {{.name = "dummy", .label = "Dummy Byte"},
         "\"run\": \"dummy\",\n      \"instruction\": \"none\",\n"},
    };
    for (const Case& c : cases) {
        auto record = quietRecord();
        record.runs = {runOf(c.generator, 1)};
        const std::string json = jsonOf(record);
        const std::string label = "\"label\": \"" + std::string(c.generator.label) + "\",\n      ";
        EXPECT_NE(json.find(label + c.members), std::string::npos) << json;
        // An empty file name stands for no file and has to become a bare null, not an empty string
        // in quotes. The closing brace in the search below also fixes the file as the last member
        // of a run without worker starts.
        const std::string file =
            c.generator.fileName.empty() ? "null" : "\"" + std::string(c.generator.fileName) + "\"";
        EXPECT_NE(json.find("      \"file\": " + file + "\n    }\n"), std::string::npos) << json;
    }
}

TEST(ResultFiles, AnInfiniteRateIsNullInJson) {
    auto record = quietRecord();
    // JSON has no notation for infinity, so a number printed as "inf" would make the whole
    // document unreadable to a parser. The conversion to bytes leaves the value infinite, and it
    // ends as null.
    record.runs = {runOf({.label = "MCG"}, 1, std::numeric_limits<double>::infinity())};
    EXPECT_NE(jsonOf(record).find("\"bytes_per_second\": null,"), std::string::npos);
}

TEST(JsonText, StringsAreEscapedAndInvalidUtf8BecomesTheReplacementCharacter) {
    struct Case {
        std::string text;
        std::string json;
    };
    for (const Case& c : {
             Case{"plain", "\"plain\""},
             Case{"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
             Case{"tab\tline\nbell\a", "\"tab\\tline\\nbell\\u0007\""},
             // The last control character below the space, and DEL.
             Case{"unit\x1Fsep\x7F", "\"unit\\u001fsep\\u007f\""},
             // JSON takes C1 controls and the separators as they are.
             Case{"next\xC2\x85line\xE2\x80\xA8", "\"next\xC2\x85line\xE2\x80\xA8\""},
             Case{"M\xC3\xBCnchen \xE2\x82\xAC \xF0\x9F\x8E\xB2",
                  "\"M\xC3\xBCnchen \xE2\x82\xAC \xF0\x9F\x8E\xB2\""},
             Case{"M\xFCnchen", "\"M\xEF\xBF\xBDnchen\""},      // Windows-1252, not UTF-8
             Case{"\xC3", "\"\xEF\xBF\xBD\""},                  // cut off
             Case{"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong "/"
             Case{"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
         }) {
        EXPECT_EQ(tarvix::jsonString(c.text), c.json) << c.text;
    }
}

TEST(JsonText, NumbersReadBackExactlyAndNonFiniteOnesAreNull) {
    // The shortest text that reads back as the same double is expected, so 0.1 does not become
    // 0.10000000000000001.
    EXPECT_EQ(tarvix::jsonNumber(0.1), "0.1");
    // A whole value has no decimal point, which is why the expected documents show 31 and 3400
    // rather than 31.0 and 3400.0.
    EXPECT_EQ(tarvix::jsonNumber(2048), "2048");
    EXPECT_EQ(tarvix::jsonNumber(1e21), "1e+21");
    EXPECT_EQ(tarvix::jsonNumber(-0.000125), "-0.000125");
    EXPECT_EQ(tarvix::jsonNumber(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(tarvix::jsonNumber(std::nan("")), "null");
}

// A comma, a quotation mark, a line feed or a carriage return forces quotes; a space, a hyphen or
// an empty field does not. Inside quotes a quotation mark is doubled, so 6" disk becomes "6""
// disk", and line ends stay as they are.
TEST(ResultFiles, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(tarvix::csvField("Mersenne-Twister"), "Mersenne-Twister");
    EXPECT_EQ(tarvix::csvField("Dummy Byte"), "Dummy Byte");
    EXPECT_EQ(tarvix::csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(tarvix::csvField("6\" disk"), "\"6\"\" disk\"");
    EXPECT_EQ(tarvix::csvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(tarvix::csvField("carriage\rreturn"), "\"carriage\rreturn\"");
    EXPECT_EQ(tarvix::csvField(""), "");
}

// The host name is a std::string and not a pointer because one case holds a NUL byte. The expected
// comment line includes its own line end.
struct HostNameCase {
    const char* name;
    std::string hostName;
    std::string commentLine;
};

class CsvComments : public ::testing::TestWithParam<HostNameCase> {};

// A host name is whatever bytes the machine's owner gave it. Its comment line stays one line of
// valid UTF-8: bytes of no UTF-8 sequence become U+FFFD as in the JSON, and every character that a
// reader may take for a line end, or that a terminal acts upon, a space.
TEST_P(CsvComments, HoldTheHostNameAsOneLineOfText) {
    auto record = quietRecord();
    record.machine.hostName = GetParam().hostName;
    // Looking for the line together with both its neighbours is what proves that it stays one
    // line: a line end let through from the host name would push the model line away and the
    // search would fail.
    const std::string csv = csvOf(record);
    EXPECT_NE(csv.find("# date: 2026-12-22T06:14:51+00:00\n" + GetParam().commentLine +
                       "# model: AMD EPYC 7742\n"),
              std::string::npos)
        << csv;
}

// Each offending character becomes one space, so CR LF gives two, while a two-byte control such as
// U+0085 gives one. U+00A0 and U+2026 lie just outside the replaced ranges and stay. Some literals
// are split because a hexadecimal escape takes in all hex digits that follow: "\x0C1" would be one
// escape, not a form feed and a 1. The NUL case passes the length 5, since otherwise the string
// would end after its first character.
INSTANTIATE_TEST_SUITE_P(
    HostNames, CsvComments,
    ::testing::Values(HostNameCase{"Plain", "lab-1", "# host: lab-1\n"},
                      HostNameCase{"Utf8", "M\xC3\xBCnchen-\xE2\x82\xAC",
                                   "# host: M\xC3\xBCnchen-\xE2\x82\xAC\n"},
                      HostNameCase{"ByteFF", "lab\xFF", "# host: lab\xEF\xBF\xBD\n"},
                      HostNameCase{"Windows1252", "M\xFCnchen", "# host: M\xEF\xBF\xBDnchen\n"},
                      HostNameCase{"FormFeed",
                                   "lab\x0C"
                                   "1",
                                   "# host: lab 1\n"},
                      HostNameCase{"LineEnds", "lab\r\n1\v2", "# host: lab  1 2\n"},
                      HostNameCase{"NextLine",
                                   "lab\xC2\x85"
                                   "1",
                                   "# host: lab 1\n"},
                      HostNameCase{"C1Range",
                                   "a\xC2\x80"
                                   "b\xC2\x9F"
                                   "c\xC2\xA0"
                                   "d",
                                   "# host: a b c\xC2\xA0"
                                   "d\n"},
                      HostNameCase{"Separators",
                                   "a\xE2\x80\xA8"
                                   "b\xE2\x80\xA9"
                                   "c\xE2\x80\xA6",
                                   "# host: a b c\xE2\x80\xA6\n"},
                      HostNameCase{"UnitSeparatorAndDelete",
                                   "a\x1F"
                                   "b\x7F"
                                   "c",
                                   "# host: a b c\n"},
                      HostNameCase{"NulAndTab", std::string("a\0b\tc", 5), "# host: a b c\n"}),
    testsupport::caseName);

// One machine and one pair of pass limits, with the kinds of warning they should raise, in order.
// An empty list means that the figures are good enough to go without any.
struct WarningCase {
    const char* what;
    const char* governor;
    bool hypervisor;
    tarvix::PassSpread passes;
    std::vector<std::string> kinds;
};

class WeakFigures : public ::testing::TestWithParam<WarningCase> {};

TEST_P(WeakFigures, WarnExactlyWhereTheFiguresAreWeak) {
    const WarningCase& c = GetParam();
    auto record = quietRecord();
    record.machine.frequencyGovernor = c.governor;
    record.machine.processor.hypervisorPresent = c.hypervisor;
    // The other arguments are the same in all cases, so a difference in the warnings comes from
    // the governor, the hypervisor or the passes.
    record.runs = {measuredRun({.label = "MCG"}, 2, 20, 60'000, 1600, 0, c.passes)};
    std::vector<std::string> kinds;
    for (const auto& warning : tarvix::weakFigureWarnings(record)) {
        kinds.push_back(warning.kind);
        // Warnings about the machine name no run, and those about a run have to name it. Comparing
        // the two conditions with each other checks both directions at once.
        EXPECT_EQ(warning.benchmark.empty(),
                  warning.kind == "frequency_governor" || warning.kind == "hypervisor");
    }
    // The order counts too: warnings about the machine come first, then short_pass before
    // pass_spread.
    EXPECT_EQ(kinds, c.kinds);
}

// The cases sit on both sides of each limit. A shortest pass of exactly 20000 us is accepted and
// 19999.5 is not; 24000 against 20000 is exactly 20% more and accepted, while 24000.5 is not.
// Three zeros mean that no pass times were taken, which is no short pass, and an unknown governor
// is no reason to warn either.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeakFigures,
    ::testing::Values(
        WarningCase{"quiet", "performance", false, {20000, 21000, 24000}, {}},
        WarningCase{"no governor known", "unknown", false, {20000, 21000, 24000}, {}},
        WarningCase{"powersave", "powersave", false, {20000, 21000, 24000}, {"frequency_governor"}},
        WarningCase{"virtual machine", "performance", true, {20000, 21000, 24000}, {"hypervisor"}},
        WarningCase{"no pass times", "performance", false, {0, 0, 0}, {}},
        WarningCase{
            "short pass", "performance", false, {19999.5, 19999.5, 19999.5}, {"short_pass"}},
        WarningCase{"spread", "performance", false, {20000, 21000, 24000.5}, {"pass_spread"}},
        WarningCase{"everything",
                    "ondemand",
                    true,
                    {1000, 1500, 3000},
                    {"frequency_governor", "hypervisor", "short_pass", "pass_spread"}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, and the
        // names have to differ. "no governor known" becomes no_governor_known, so two descriptions
        // that differ only in punctuation would clash.
        std::string name = info.param.what;
        for (char& c : name) {
            // std::isalnum is undefined for negative values other than EOF, which a plain char may
            // hold, hence the cast.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// Threads beyond the processors that the call may use share them; as many threads as processors
// do not.
TEST(ResultFiles, ThreadsBeyondTheAllowedProcessorsAreWarnedAbout) {
    auto record = quietRecord();
    // The passes are long and perfectly even, so the only warning left to expect is the one for 4
    // threads on 3 processors; 3 on 3 is the limit that still passes.
    record.runs = {measuredRun({.label = "MCG"}, 3, 30, 93'000, 512, 0, {30000, 30000, 30000}),
                   measuredRun({.label = "MCG"}, 4, 30, 93'000, 512, 0, {30000, 30000, 30000})};
    for (RunResult& run : record.runs) {
        run.allowedProcessors = 3;
    }
    const auto warnings = tarvix::weakFigureWarnings(record);
    // An assertion rather than an expectation, because the lines below read the first element and
    // must not run on an empty list.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].kind, "threads_beyond_cpus");
    EXPECT_EQ(warnings[0].benchmark, "MCG/threads:4");
    EXPECT_EQ(warnings[0].text,
              "MCG/threads:4: 4 threads on 3 allowed processors: the threads share processors and "
              "take turns");
    // The figure is the short form for the console, whose lines are in German, while the text for
    // the JSON and the CSV is in English.
    EXPECT_EQ(warnings[0].figure, "4 auf 3");
    EXPECT_NE(csvOf(record).find("# warning: MCG/threads:4: 4 threads on 3 allowed"),
              std::string::npos);
}

// Every warning carries what the console's grouped lines show of it beside its kind.
TEST(ResultFiles, EveryWarningHasTheFigureThatTheConsoleShows) {
    auto record = quietRecord();
    record.machine.frequencyGovernor = "powersave";
    record.machine.processor.hypervisorPresent = true;
    // One run that raises all the run warnings at once: 8 threads on 2 processors, a shortest pass
    // of 1000 us, and a longest of 3000 us, 200% above it.
    record.runs = {measuredRun({.label = "MCG"}, 8, 20, 60'000, 1600, 0, {1000, 1500, 3000})};
    record.runs[0].allowedProcessors = 2;
    std::vector<std::string> figures;
    for (const auto& warning : tarvix::weakFigureWarnings(record)) {
        figures.push_back(warning.figure);
    }
    // The figures follow the order of the warnings. The hypervisor has no value to show, so its
    // figure is empty, but it still holds its place in the list.
    EXPECT_EQ(figures,
              (std::vector<std::string>{"\"powersave\"", "", "8 auf 2", "1.000 ms", "+200%"}));
}

TEST(ResultFiles, WarningsAreListedInJsonAndAsCsvComments) {
    auto record = quietRecord();
    record.machine.processor.hypervisorPresent = true;
    // The first run becomes short and uneven: 3.215 ms is below 20 ms, and 4100 / 3215 is about
    // 1.275, printed as 28%. The second run keeps its quiet passes and adds nothing to the list.
    record.runs[0].passMicroseconds = {3215, 3300, 4100};
    const std::string json = jsonOf(record);
    // The hypervisor's object has no "benchmark" member at all, rather than an empty or null one.
    EXPECT_NE(json.find(R"("warnings": [
      {
        "kind": "hypervisor",
        "text": "a hypervisor is present: other guests may take processor time from the runs"
      },
      {
        "kind": "short_pass",
        "benchmark": "Marsaglia/threads:1",
        "text": "Marsaglia/threads:1: the shortest pass took 3.215 ms, less than 20 ms: whole milliseconds are coarse steps"
      },
      {
        "kind": "pass_spread",
        "benchmark": "Marsaglia/threads:1",
        "text": "Marsaglia/threads:1: the longest pass took 4.100 ms, 28% more than the shortest (3.215 ms), beyond 20%: the run was disturbed"
      }
    ])"),
              std::string::npos)
        << json;
    const std::string csv = csvOf(record);
    // The warnings have to stand between the model line and the column header, so that a reader
    // skipping the lines with # finds the header first.
    EXPECT_NE(csv.find("# model: AMD EPYC 7742\n"
                       "# warning: a hypervisor is present: other guests may take processor time "
                       "from the runs\n"
                       "# warning: Marsaglia/threads:1: the shortest pass took 3.215 ms, less than "
                       "20 ms: whole milliseconds are coarse steps\n"
                       "# warning: Marsaglia/threads:1: the longest pass took 4.100 ms, 28% more "
                       "than the shortest (3.215 ms), beyond 20%: the run was disturbed\n"
                       "threads,label,"),
              std::string::npos)
        << csv;
}

struct SizedCall {
    const char* name;
    std::vector<std::int32_t> threadCounts;
    bool moreGenerators;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name on
// failure; without it the struct would be shown as raw bytes.
void PrintTo(const SizedCall& c, std::ostream* out) {
    *out << c.name;
}

class WidestDocuments : public ::testing::TestWithParam<SizedCall> {};

// The estimates that the free space and the memory check take are the sizes of the widest
// documents, which they measure without making them: the lists of a run's workers counted
// apart from the rest of its entry.
TEST_P(WidestDocuments, AreSizedExactlyWithoutBeingMade) {
    tarvix::Settings settings;
    settings.jsonFile = "r.json";
    settings.csvFile = "r.csv";
    settings.moreGenerators = GetParam().moreGenerators;
    // The count is set separately because the copy below only overwrites elements that
    // settings.threadCounts already has. A case may therefore list no more counts than that member
    // holds.
    settings.numThreadCounts = static_cast<std::int32_t>(GetParam().threadCounts.size());
    std::copy(GetParam().threadCounts.begin(), GetParam().threadCounts.end(),
              settings.threadCounts.begin());
    // The recorder, the widest runs and the format all come from this one plan; estimates and
    // documents from different plans would not be comparable.
    const tarvix::CallPlan plan = tarvix::planCall(settings, {});
    const tarvix::ResultRecorder recorder(plan);

    // Everything outside the runs is taken from the recorder's own record, so that only the runs
    // are replaced by their widest form.
    MeasurementRecord widest = recorder.record();
    widest.runs = tarvix::widestRuns(plan);
    // Equality is stricter than the name of the estimate asks for: an estimate that is too large
    // fails here just like one that is too small. A member added to an entry has to be counted in
    // the estimate as well.
    EXPECT_EQ(recorder.jsonBytesAtMost(), tarvix::jsonDocument(widest, plan.results).size());
    EXPECT_EQ(recorder.csvBytesAtMost(), tarvix::csvDocument(widest, plan.results).size());
}

// The repeated 3 brings in repetitions, the counts differ in their number of digits, and 250
// threads make the lists per worker the largest part of an entry.
INSTANTIATE_TEST_SUITE_P(
    Calls, WidestDocuments,
    ::testing::Values(SizedCall{"OneThread", {1}, false},
                      SizedCall{"SeveralCountsAndARepetition", {1, 3, 12, 3}, false},
                      SizedCall{"ManyWorkersAndTheAddedGenerators", {1, 250}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
