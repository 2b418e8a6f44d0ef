// The real tarvix program with command lines: the help text byte for byte, a refused option, and
// short verbose runs with their header and the processor report.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/cpus.h"
#include "support/process.h"

namespace {

// Banner and usage text as the program prints them on Linux, in UTF-8.
const std::string bannerAndUsage =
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

const std::string smallRunHeader = "\nGenerieren von 1x1 MByte ...\n\n... in 1 Thread:\n";

// The ten report lines this processor must produce, worked out here from CPUID and the
// processors this process may run on.
std::string expectedReport() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx);
    struct Line {
        const char* label;
        int bit;
    };
    const std::array<Line, 9> lines{{{">>> SSE3   : ", 0},
                                     {">>> SSE4.1 : ", 19},
                                     {">>> SSE4.2 : ", 20},
                                     {">>> POPCNT : ", 23},
                                     {">>> AVX    : ", 28},
                                     {">>> AES    : ", 25},
                                     {">>> 1<<29  : ", 29},
                                     {">>> TARVIX : ", 30},
                                     {">>> 1<<31  : ", 31}}};
    std::string report = ">>> #Cores : " + std::to_string(testsupport::allowedCpus().size()) + "\n";
    for (const Line& line : lines) {
        report +=
            std::string(line.label) + (((ecx >> line.bit) & 1u) != 0 ? "true" : "false") + "\n";
    }
    return report;
}

class CommandLineTest : public ::testing::Test {
  protected:
    testsupport::ProcessResult run(const std::vector<std::string>& arguments) {
        testsupport::ProcessOptions options = testsupport::inDirectory(directory_.path());
        options.environment["POSIXLY_CORRECT"] = std::nullopt;
        return testsupport::runProcess(TARVIX_PROGRAM, arguments, options);
    }

    testsupport::TemporaryDirectory directory_;
};

TEST_F(CommandLineTest, HelpRequestsPrintBannerAndUsage) {
    for (const char* help : {"-h", "--help", "-?"}) {
        const auto result = run({help});
        EXPECT_EQ(result.exitCode, 0) << help;
        EXPECT_EQ(result.standardOutput, bannerAndUsage) << help;
        EXPECT_EQ(result.standardError, "") << help;
    }
}

TEST_F(CommandLineTest, UnknownOptionIsReportedThenHelpFollows) {
    const auto result = run({"-q"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "unknown option -- q\n");
    EXPECT_EQ(result.standardOutput, bannerAndUsage);
}

TEST_F(CommandLineTest, HelpAfterOtherOptionsRunsNothing) {
    const auto result = run({"-n", "1", "-i", "1", "-v", "-v", "-h"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, bannerAndUsage);
    EXPECT_EQ(result.standardError, "");
}

TEST_F(CommandLineTest, OneVerboseGivesTheHeaderWithoutReport) {
    const auto result = run({"-n", "1", "-i", "1", "-v"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string start = smallRunHeader + "  Dummy Byte ";
    EXPECT_EQ(result.standardOutput.substr(0, start.size()), start) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find(">>>"), std::string::npos);
}

TEST_F(CommandLineTest, TwoVerboseGiveTheReportBeforeTheHeader) {
    const auto result = run({"-n", "1", "-i", "1", "-v", "-v"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string start = expectedReport() + smallRunHeader + "  Dummy Byte ";
    EXPECT_EQ(result.standardOutput.substr(0, start.size()), start) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find(">>>", start.size()), std::string::npos);
}

}  // namespace
