/*
 * Checks the text that goes to the console. The first test compares a converted text with its
 * source. The second lets threads write to standard error in a child process, whose captured
 * output is then split into lines and compared with the one line they all print.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/process.h"

namespace {

TEST(Console, LinuxConsoleKeepsUtf8) {
    EXPECT_EQ(platform::consoleText("Öffnen"), "Öffnen");
}

// Threads that print lines on standard error at the same time never join two lines into one.
TEST(Console, LinesThatThreadsPrintAtOnceStayWhole) {
    constexpr int threads = 8;
    constexpr int linesEach = 500;
    const std::string line = "FEHLER: eine Zeile, die ein Thread ganz schreibt.";
    const auto result = testsupport::runInChild([&] {
        std::vector<std::thread> printers;
        for (int i = 0; i < threads; ++i) {
            printers.emplace_back([&] {
                for (int j = 0; j < linesEach; ++j) {
                    platform::printLine(std::cerr, line);
                }
            });
        }
        for (std::thread& printer : printers) {
            printer.join();
        }
    });
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = testsupport::linesOf(result.standardError);
    // 8 threads times 500 lines make 4000; two joined lines would lower the count, and the loop
    // below finds pieces that changed places.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(threads * linesEach));
    for (const std::string& printed : lines) {
        ASSERT_EQ(printed, line);
    }
}

}  // namespace
