// Interruptions on Linux: a signal that comes while a deferral lives takes effect when the
// outermost one ends, and it then removes the files made and never used, as at any other moment.
#include "platform/interruptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/output_file.h"
#include "support/child.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// What the child has done before the signal takes effect, written as it goes: a write of its own
// that no buffer holds back.
void note(const char* step) {
    if (write(STDOUT_FILENO, step, std::char_traits<char>::length(step)) < 0) {
        _exit(3);
    }
}

TEST(DeferredInterruptions, HoldASignalUntilTheOutermostEnds) {
    testsupport::TemporaryDirectory directory;
    const std::string created = (directory.path() / "created.dat").string();
    const auto result = testsupport::runInChild([&] {
        std::signal(SIGTERM, SIG_DFL);
        platform::handleInterruptions();
        platform::OutputFile file;
        if (file.hold(created, false) != platform::OutputFile::OpenResult::opened) {
            _exit(2);
        }
        {
            const platform::DeferredInterruptions outer;
            {
                const platform::DeferredInterruptions inner;
                raise(SIGTERM);
                note("inner ");
            }
            note("outer ");
        }
        note("after");
    });
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_EQ(result.standardOutput, "inner outer ");
    EXPECT_FALSE(fs::exists(created));
}

}  // namespace
