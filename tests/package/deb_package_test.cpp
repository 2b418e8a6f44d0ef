// The Debian package of this build tree: CPack makes it into a temporary directory, dpkg-deb
// unpacks it into a root there, and the programs run from that root; lintian checks it as Debian
// checks its own packages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "cpack_package.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// The package names of a Depends field, "libc6 (>= 2.34), libssl3 (>= 3.0.0)", without their
// versions.
std::set<std::string> packageNames(const std::string& field) {
    std::set<std::string> names;
    static const std::regex name(R"((?:^|,)\s*([a-z0-9][a-z0-9+.-]*))");
    for (auto match = std::sregex_iterator(field.begin(), field.end(), name);
         match != std::sregex_iterator(); ++match) {
        names.insert((*match)[1]);
    }
    return names;
}

// The names without the sanitizers' run times, which an instrumented build's programs need too:
// libasan8, lib32ubsan1, libtsan2 and the like.
std::set<std::string> withoutSanitizerRunTimes(std::set<std::string> names) {
    static const std::regex runTime(R"(lib(32)?(asan|ubsan|tsan|lsan)[0-9]+)");
    std::erase_if(names, [](const std::string& name) { return std::regex_match(name, runTime); });
    return names;
}

// Where makePackage("DEB", directory) puts the package.
fs::path debianPackageIn(const fs::path& directory) {
    return directory / "packages" / ("tarvix_" TARVIX_VERSION "_amd64.deb");
}

TEST(DebianPackage, UnpackedIntoARootItsProgramsRunAndItsDependenciesAreThoseOfBothWidths) {
    testsupport::TemporaryDirectory directory;
    const auto made = package::makePackage("DEB", directory.path());
    ASSERT_EQ(made.exitCode, 0) << made.standardOutput << made.standardError;

    const fs::path package = debianPackageIn(directory.path());
    ASSERT_TRUE(fs::is_regular_file(package)) << made.standardOutput;

    // dpkg-shlibdeps found the libraries of the 64-bit tarvix (its generators' libsodium and
    // libcrypto among them) and of the 32-bit tarvixck: the packages the README lists.
    const auto depends =
        testsupport::runProcess(TARVIX_DPKG_DEB, {"-f", package.string(), "Depends"});
    ASSERT_EQ(depends.exitCode, 0) << depends.standardError;
    EXPECT_EQ(withoutSanitizerRunTimes(packageNames(depends.standardOutput)),
              (std::set<std::string>{"lib32gcc-s1", "lib32stdc++6", "libc6", "libc6-i386",
                                     "libgcc-s1", "libsodium23", "libssl3", "libstdc++6"}))
        << "update the README's list under \"Install and packages\" as well:\n"
        << depends.standardOutput;

    const fs::path root = directory.path() / "root";
    const auto unpacked =
        testsupport::runProcess(TARVIX_DPKG_DEB, {"-x", package.string(), root.string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.standardError;
    for (const char* file :
         {"usr/bin/tarvix", "usr/bin/tarvixck", "usr/bin/tarvix-verify", "usr/bin/tarvix-stream",
          "usr/share/man/man1/tarvix.1.gz", "usr/share/man/man1/tarvixck.1.gz",
          "usr/share/man/man1/tarvix-plot.1.gz", "usr/share/man/man1/tarvix-verify.1.gz",
          "usr/share/man/man1/tarvix-stream.1.gz", "usr/share/doc/tarvix/README.md",
          "usr/share/doc/tarvix/copyright", "usr/include/tarvix/generator.h",
          "usr/share/doc/tarvix/examples/xorshift32.c"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    // A new version needs its changelog entry: the newest one, on top, is this version's.
    const auto changelog = testsupport::runProcess(
        TARVIX_GZIP, {"-dc", (root / "usr/share/doc/tarvix/changelog.gz").string()});
    ASSERT_EQ(changelog.exitCode, 0) << changelog.standardError;
    EXPECT_TRUE(changelog.standardOutput.starts_with("tarvix (" TARVIX_VERSION ") "))
        << "packaging/changelog needs an entry for " TARVIX_VERSION " on top:\n"
        << changelog.standardOutput;
    // tarvix-plot beside the programs, executable, and what it needs recommended.
    EXPECT_NE(fs::status(root / "usr/bin/tarvix-plot").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    const auto recommends =
        testsupport::runProcess(TARVIX_DPKG_DEB, {"-f", package.string(), "Recommends"});
    EXPECT_EQ(recommends.standardOutput, "python3, python3-matplotlib\n");

    for (const std::string program : {"tarvix", "tarvix-verify"}) {
        const auto version = testsupport::runProcess(root / "usr/bin" / program, {"--version"},
                                                     testsupport::inDirectory(directory.path()));
        EXPECT_EQ(version.exitCode, 0) << program;
        EXPECT_EQ(version.standardOutput, program + " " TARVIX_VERSION "\n");
        EXPECT_EQ(version.standardError, "");
    }
    // tarvix-stream keeps its standard output for the stream's bytes, its version included.
    const auto streamVersion = testsupport::runProcess(
        root / "usr/bin/tarvix-stream", {"--version"}, testsupport::inDirectory(directory.path()));
    EXPECT_EQ(streamVersion.exitCode, 0);
    EXPECT_EQ(streamVersion.standardOutput, "");
    EXPECT_EQ(streamVersion.standardError, "tarvix-stream " TARVIX_VERSION "\n");
    const auto zeros =
        testsupport::runProcess(root / "usr/bin/tarvix-stream", {"dummy", "--bytes", "5"},
                                testsupport::inDirectory(directory.path()));
    EXPECT_EQ(zeros.exitCode, 0) << zeros.standardError;
    EXPECT_EQ(zeros.standardOutput, std::string(5, '\0'));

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

// Lintian's lines of errors ("E: ") and warnings ("W: ").
std::string errorsAndWarnings(const std::string& report) {
    std::string found;
    for (const std::string& line : testsupport::linesOf(report)) {
        if (line.starts_with("E: ") || line.starts_with("W: ")) {
            found += line + "\n";
        }
    }
    return found;
}

TEST(DebianPackage, LintianFindsNoErrorAndNoWarning) {
    if (std::string_view(TARVIX_LINTIAN).empty()) {
        GTEST_SKIP() << "lintian not found: install lintian to check the package with it";
    }
    testsupport::TemporaryDirectory directory;
    const auto made = package::makePackage("DEB", directory.path());
    ASSERT_EQ(made.exitCode, 0) << made.standardOutput << made.standardError;
    const fs::path package = debianPackageIn(directory.path());

    // No configuration of the user's, and lintian's scratch files inside the test's directory.
    testsupport::ProcessOptions options = testsupport::inDirectory(directory.path());
    options.environment["HOME"] = directory.path().string();
    options.environment["TMPDIR"] = directory.path().string();
    const auto lintian = testsupport::runProcess(
        TARVIX_LINTIAN, {"--no-cfg", "--fail-on", "error,warning", package.string()}, options);
    EXPECT_EQ(errorsAndWarnings(lintian.standardOutput), "");
    EXPECT_EQ(lintian.exitCode, 0) << lintian.standardOutput << lintian.standardError;
}

}  // namespace
