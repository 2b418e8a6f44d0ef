// The Debian package of this build tree: CPack makes it into a temporary directory, dpkg-deb
// unpacks it into a root there, and the programs run from that root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cpack_package.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(DebianPackage, UnpackedIntoARootItsProgramsRunAndItsDependenciesAreThoseOfBothWidths) {
    testsupport::TemporaryDirectory directory;
    const fs::path packages = directory.path() / "packages";
    const auto made = package::makePackage("DEB", directory.path());
    ASSERT_EQ(made.exitCode, 0) << made.standardOutput << made.standardError;

    const fs::path package = packages / ("tarvix_" TARVIX_VERSION "_amd64.deb");
    ASSERT_TRUE(fs::is_regular_file(package)) << made.standardOutput;

    // dpkg-shlibdeps found the libraries of the 64-bit tarvix and of the 32-bit tarvixck.
    const auto depends =
        testsupport::runProcess(TARVIX_DPKG_DEB, {"-f", package.string(), "Depends"});
    ASSERT_EQ(depends.exitCode, 0) << depends.standardError;
    EXPECT_NE(depends.standardOutput.find("libc6 ("), std::string::npos) << depends.standardOutput;
    EXPECT_NE(depends.standardOutput.find("libc6-i386 ("), std::string::npos)
        << depends.standardOutput;

    const fs::path root = directory.path() / "root";
    const auto unpacked =
        testsupport::runProcess(TARVIX_DPKG_DEB, {"-x", package.string(), root.string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.standardError;
    for (const char* file : {"usr/bin/tarvix", "usr/bin/tarvixck", "usr/share/man/man1/tarvix.1",
                             "usr/share/man/man1/tarvixck.1", "usr/share/doc/tarvix/README.md"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    // tarvix-plot beside the programs, executable, and what it needs recommended.
    EXPECT_NE(fs::status(root / "usr/bin/tarvix-plot").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    const auto recommends =
        testsupport::runProcess(TARVIX_DPKG_DEB, {"-f", package.string(), "Recommends"});
    EXPECT_EQ(recommends.standardOutput, "python3, python3-matplotlib\n");

    const auto version = testsupport::runProcess(root / "usr/bin/tarvix", {"--version"},
                                                 testsupport::inDirectory(directory.path()));
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, "tarvix " TARVIX_VERSION "\n");
    EXPECT_EQ(version.standardError, "");

    // The packaged checker answers as the one built here.
    const auto packaged = testsupport::runProcess(root / "usr/bin/tarvixck", {},
                                                  testsupport::inDirectory(directory.path()));
    const auto built =
        testsupport::runProcess(TARVIXCK_PROGRAM, {}, testsupport::inDirectory(directory.path()));
    EXPECT_EQ(packaged.exitCode, built.exitCode);
    EXPECT_EQ(packaged.standardOutput, built.standardOutput);
    EXPECT_TRUE(packaged.standardOutput.starts_with("Der Prozessor unterstützt TARVIX"))
        << packaged.standardOutput;
}

}  // namespace
