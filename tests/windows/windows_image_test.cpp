// The built Windows programs as files: processor, console subsystem, imports and manifest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pe_image.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

using testsupport::PeImage;
using testsupport::PrintTo;

struct ProgramImage {
    const char* name;
    const char* path;
    std::uint16_t machine;
    bool pe32Plus;
};

class WindowsImage : public ::testing::TestWithParam<ProgramImage> {
  protected:
    PeImage image() const {
        return testsupport::readPeImage(testsupport::readFile(GetParam().path));
    }
};

TEST_P(WindowsImage, IsAConsoleProgramForItsProcessor) {
    const PeImage image = this->image();
    EXPECT_EQ(image.machine, GetParam().machine);
    EXPECT_EQ(image.pe32Plus, GetParam().pe32Plus);
    EXPECT_EQ(image.subsystem, testsupport::subsystemConsole);
}

// Resource 1 of type RT_MANIFEST, the only manifest in the file, asks for the caller's rights and
// names no Windows versions, so that the version query answers 6.2.
TEST_P(WindowsImage, CarriesTheManifestThatAsksForNothing) {
    const PeImage image = this->image();
    ASSERT_EQ(image.resources.count(testsupport::resourceTypeManifest), 1u);
    const auto& manifests = image.resources.at(testsupport::resourceTypeManifest);
    ASSERT_EQ(manifests.size(), 1u);
    EXPECT_EQ(manifests[0].id, 1u);
    const std::string& manifest = manifests[0].bytes;
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos)
        << manifest;
    EXPECT_EQ(manifest.find("supportedOS"), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("compatibility"), std::string::npos) << manifest;
}

// Linked statically: nothing but DLLs that every Windows has, no run time of the compiler's.
// bcrypt.dll holds the system's random source, BCryptGenRandom.
TEST_P(WindowsImage, ImportsOnlyTheSystemsDlls) {
    for (const auto& [dll, functions] : image().imports) {
        EXPECT_TRUE(dll == "KERNEL32.dll" || dll == "msvcrt.dll" || dll == "bcrypt.dll") << dll;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WindowsImage,
    ::testing::Values(
        ProgramImage{"tarvix", TARVIX_WINDOWS_PROGRAM, testsupport::machineAmd64, true},
        ProgramImage{"tarvixck", TARVIX_WINDOWS_CHECKER, testsupport::machineI386, false},
        ProgramImage{"tarvix_verify", TARVIX_WINDOWS_VERIFIER, testsupport::machineAmd64, true},
        ProgramImage{"tarvix_stream", TARVIX_WINDOWS_STREAMER, testsupport::machineAmd64, true}),
    testsupport::caseName);

TEST(WindowsImage, CheckerWritesThroughTheWideConsoleWrite) {
    const auto imports =
        testsupport::readPeImage(testsupport::readFile(TARVIX_WINDOWS_CHECKER)).imports;
    ASSERT_EQ(imports.count("KERNEL32.dll"), 1u);
    for (const char* function : {"GetStdHandle", "lstrlenW", "WriteConsoleW"}) {
        EXPECT_EQ(imports.at("KERNEL32.dll").count(function), 1u) << function;
    }
}

TEST(PeImage, RefusesWhatIsNoExecutable) {
    EXPECT_THROW(testsupport::readPeImage("MZ"), std::runtime_error);
    EXPECT_THROW(testsupport::readPeImage(std::string(256, '\0')), std::runtime_error);
}

}  // namespace
