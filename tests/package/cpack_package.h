// Makes one of this build tree's packages with CPack, into a directory of the test's own.
#pragma once

#include <filesystem>
#include <string>

#include "support/process.h"

namespace package {

// Runs CPack with `generator` (DEB, ZIP) on the tree's configuration; the package lands in
// `directory`/packages. The result of CPack, for the test to check.
inline testsupport::ProcessResult makePackage(const std::string& generator,
                                              const std::filesystem::path& directory) {
    return testsupport::runProcess(
        TARVIX_CPACK,
        {"-G", generator, "--config", TARVIX_CPACK_CONFIG, "-B", (directory / "packages").string()},
        testsupport::inDirectory(directory));
}

}  // namespace package
