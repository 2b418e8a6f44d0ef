// What the real tarvix program prints, as the end-to-end tests expect it, and a fixture that runs
// it in a fresh directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/expected_runs.h"
#include "support/process.h"
#include "support/result_line.h"

namespace e2e {

// Banner and usage text as the program prints them on Linux, in UTF-8.
inline const std::string bannerAndUsage =
    "tarvix - Experimente mit (Pseudo-)Zufallszahlengeneratoren.\n"
    "\n"
    "Diese Software wurde zu Lehr- und Demonstrationszwecken erstellt.\n"
    "\n"
    "\n"
    "Aufruf: tarvix.exe [Optionen]\n"
    "\n"
    "Optionen:\n"
    "  -n N\n"
    "     N MByte Zufallsbytes generieren (Vorgabe: 256)\n"
    "\n"
    "  --iterations N\n"
    "  -i N\n"
    "     Generieren N Mal wiederholen (Vorgabe: 12)\n"
    "\n"
    "  --append\n"
    "     Zufallszahlen an bestehende Dateien anh\xC3\xA4ngen\n"
    "\n"
    "  --no-write\n"
    "     Zufallszahlen nur erzeugen, nicht in Datei schreiben\n"
    "\n"
    "  --no-write-to-memory\n"
    "     Zufallszahlen nur erzeugen, nicht in Speicher ablegen\n"
    "     (impliziert --no-write)\n"
    "\n"
    "  --quiet\n"
    "  -q\n"
    "     Keine Informationen ausgeben\n"
    "\n"
    "  --threads N\n"
    "  -t N\n"
    "     Zufallszahlen in N Threads parallel generieren (Vorgabe: 1)\n"
    "     Mehrfachnennungen m\xC3\xB6glich.\n"
    "\n"
    "  --help\n"
    "  -h\n"
    "  -?\n"
    "     Diese Hilfe anzeigen\n"
    "\n";

// "  " + the label left-aligned in 18 columns + " ": where a run's line begins.
inline std::string labelField(const std::string& label) {
    return "  " + label + std::string(label.size() < 18 ? 18 - label.size() : 0, ' ') + " ";
}

// The labels of the software runs in their fields, in the order the program runs them.
inline const std::string dummyByteLabel = labelField("Dummy Byte");
inline const std::string marsagliaLabel = labelField("Marsaglia");
inline const std::string mcgLabel = labelField("MCG");
inline const std::string mersenneTwisterLabel = labelField("Mersenne-Twister");

// Each result line of `output` as "<result>\n": its times and rates differ from run to run.
inline std::string withResultsMasked(const std::string& output) {
    return testsupport::withResultLinesReplaced(output, "<result>\n");
}

// The console bytes of one run, its result line masked: its label, the status texts,
// "Schreiben ..." once per worker whose buffer goes to a file (`writes`), and the result line.
inline std::string runText(const std::string& labelField, int writes) {
    std::string text = labelField + "Warm-up ..." + std::string(11, '\b') + "Generieren ..." +
                       std::string(14, '\b');
    for (int i = 0; i < writes; ++i) {
        text += "Schreiben ..." + std::string(13, '\b');
    }
    return text + "<result>\n";
}

// The console bytes of `runs` with `threads` workers each, `writes` false when no file is
// written.
inline std::string runsText(const std::vector<ExpectedRun>& runs, int threads, bool writes) {
    std::string text;
    for (const ExpectedRun& run : runs) {
        text += runText(labelField(run.label), writes && !run.fileName.empty() ? threads : 0);
    }
    return text;
}

// The runs of one thread count as the program makes them on this machine without options that
// change the runs.
inline std::string runsText(int threads, bool writes = true) {
    return runsText(expectedRuns(onThisMachine(false, false)), threads, writes);
}

inline std::size_t entriesIn(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                  std::filesystem::directory_iterator()));
}

// The real program in a fresh directory, without POSIXLY_CORRECT unless a test sets it.
class ProgramTest : public ::testing::Test {
  protected:
    testsupport::ProcessResult run(const std::vector<std::string>& arguments) {
        return testsupport::runProcess(TARVIX_PROGRAM, arguments, options());
    }

    testsupport::ProcessOptions options() const {
        testsupport::ProcessOptions options = testsupport::inDirectory(directory_.path());
        options.environment["POSIXLY_CORRECT"] = std::nullopt;
        return options;
    }

    std::filesystem::path file(const std::string& name) const { return directory_.path() / name; }

    testsupport::TemporaryDirectory directory_;
};

}  // namespace e2e
