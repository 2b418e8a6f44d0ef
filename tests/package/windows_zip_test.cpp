// The archive for Windows users: CPack's ZIP of this build tree holds the four Windows programs,
// the manual pages of tarvix-verify and tarvix-stream, the README, the header of generators of
// one's own with its example, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "cpack_package.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// The archive is made, unpacked and examined inside one temporary directory: CPack writes the ZIP,
// CMake's tar extracts it, and the resulting tree is compared first by its names and then by the
// contents of its files. Each step up to the extraction needs what the one before left on disk, so
// their failures end the test, while the comparisons after them report every difference they find.
TEST(WindowsZip, HoldsTheProgramsTheirPagesAndTheReadmeAsBuilt) {
    testsupport::TemporaryDirectory directory;
    const fs::path packages = directory.path() / "packages";
    const auto made = package::makePackage("ZIP", directory.path());
    ASSERT_EQ(made.exitCode, 0) << made.standardOutput << made.standardError;

    // TARVIX_VERSION is a string literal joined to its neighbours at compile time. The name serves
    // twice, as the archive's stem and as the one directory at its top.
    const std::string name = "tarvix-" TARVIX_VERSION "-windows";
    const fs::path archive = packages / (name + ".zip");
    ASSERT_TRUE(fs::is_regular_file(archive)) << made.standardOutput;

    const fs::path unpacked = directory.path() / "unpacked";
    // The extraction writes into its working directory, which therefore has to exist first.
    fs::create_directory(unpacked);
    const auto extracted = testsupport::runProcess(
        TARVIX_CMAKE, {"-E", "tar", "xf", archive.string()}, testsupport::inDirectory(unpacked));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.standardError;

    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        // Directories are entries too, which is why the expected set lists "/man" beside the pages
        // in it. The generic form keeps forward slashes, and the set makes the order of the walk
        // irrelevant.
        entries.insert(fs::relative(entry.path(), unpacked).generic_string());
    }
    EXPECT_EQ(entries,
              (std::set<std::string>{
                  name, name + "/README.md", name + "/tarvix.exe", name + "/tarvixck.exe",
                  name + "/tarvix-verify.exe", name + "/tarvix-stream.exe", name + "/man",
                  name + "/man/tarvix-verify.1", name + "/man/tarvix-stream.1", name + "/include",
                  name + "/include/tarvix", name + "/include/tarvix/generator.h",
                  name + "/examples", name + "/examples/xorshift32.c"}));
    const fs::path top = unpacked / name;
    for (const auto& [file, built] :
         {std::pair{"tarvix.exe", TARVIX_WINDOWS_PROGRAM},
          std::pair{"tarvixck.exe", TARVIX_WINDOWS_CHECKER},
          std::pair{"tarvix-verify.exe", TARVIX_WINDOWS_VERIFIER},
          std::pair{"tarvix-stream.exe", TARVIX_WINDOWS_STREAMER},
          std::pair{"man/tarvix-verify.1", TARVIX_MAN_PAGE_VERIFY},
          std::pair{"man/tarvix-stream.1", TARVIX_MAN_PAGE_STREAM},
          std::pair{"README.md", TARVIX_README},
          std::pair{"include/tarvix/generator.h", TARVIX_GENERATOR_HEADER}}) {
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both contents on a difference,
        // and several of these files are binary programs.
        EXPECT_TRUE(testsupport::readFile(top / file) == testsupport::readFile(built))
            << file << " differs from the built one";
    }
}

}  // namespace
