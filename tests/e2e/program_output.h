// What the real tarvix program prints, as the end-to-end tests expect it, and a fixture that runs
// it in a fresh directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/expected_console.h"
#include "support/expected_runs.h"
#include "support/process.h"

namespace e2e {

inline constexpr std::uintmax_t oneMByte = 1'048'576;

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

// The labels of the software runs in their fields, in the order the program runs them.
inline const std::string dummyByteLabel = testsupport::labelField("Dummy Byte");
inline const std::string marsagliaLabel = testsupport::labelField("Marsaglia");
inline const std::string mcgLabel = testsupport::labelField("MCG");
inline const std::string mersenneTwisterLabel = testsupport::labelField("Mersenne-Twister");

// The runs of one thread count as the program makes them on this machine without options that
// change the runs.
inline std::string runsText(int threads, bool writes = true) {
    return testsupport::runsText(
        testsupport::expectedRuns(testsupport::onThisMachine(false, false)), threads, writes);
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
