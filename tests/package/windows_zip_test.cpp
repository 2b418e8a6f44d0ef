// The archive for Windows users: CPack's ZIP of this build tree holds the two Windows programs, the
// README, the header of generators of one's own with its example, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "cpack_package.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(WindowsZip, HoldsTheTwoProgramsAndTheReadmeAsBuilt) {
    testsupport::TemporaryDirectory directory;
    const fs::path packages = directory.path() / "packages";
    const auto made = package::makePackage("ZIP", directory.path());
    ASSERT_EQ(made.exitCode, 0) << made.standardOutput << made.standardError;

    const std::string name = "tarvix-" TARVIX_VERSION "-windows";
    const fs::path archive = packages / (name + ".zip");
    ASSERT_TRUE(fs::is_regular_file(archive)) << made.standardOutput;

    const fs::path unpacked = directory.path() / "unpacked";
    fs::create_directory(unpacked);
    const auto extracted = testsupport::runProcess(
        TARVIX_CMAKE, {"-E", "tar", "xf", archive.string()}, testsupport::inDirectory(unpacked));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.standardError;

    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        entries.insert(fs::relative(entry.path(), unpacked).generic_string());
    }
    EXPECT_EQ(entries,
              (std::set<std::string>{name, name + "/README.md", name + "/tarvix.exe",
                                     name + "/tarvixck.exe", name + "/include",
                                     name + "/include/tarvix", name + "/include/tarvix/generator.h",
                                     name + "/examples", name + "/examples/xorshift32.c"}));
    const fs::path top = unpacked / name;
    EXPECT_TRUE(testsupport::readFile(top / "tarvix.exe") ==
                testsupport::readFile(TARVIX_WINDOWS_PROGRAM))
        << "tarvix.exe differs from the built one";
    EXPECT_TRUE(testsupport::readFile(top / "tarvixck.exe") ==
                testsupport::readFile(TARVIX_WINDOWS_CHECKER))
        << "tarvixck.exe differs from the built one";
    EXPECT_TRUE(testsupport::readFile(top / "README.md") == testsupport::readFile(TARVIX_README))
        << "README.md differs from the built one";
    EXPECT_TRUE(testsupport::readFile(top / "include/tarvix/generator.h") ==
                testsupport::readFile(TARVIX_GENERATOR_HEADER))
        << "the header differs from the sources' one";
}

}  // namespace
