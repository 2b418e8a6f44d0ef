// Every run of the table when the seed source has no seeds: each generator draws its seeds, its
// keys or its nonce while it is built, and each run ends the program with the same one line
// however many of its workers meet the failure at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "support/process.h"
#include "support/run_on_its_own.h"
#include "support/test_hooks.h"
#include "tarvix/plan/run_table.h"

namespace {

class UnseededRun : public ::testing::TestWithParam<const tarvix::RunRow*> {};

TEST_P(UnseededRun, EndsTheProgramWithOneLineAndWritesNothing) {
    const tarvix::RunRow& row = *GetParam();
    const testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks;
    hooks.shortenWarmUp();
    // The processor seen is AMD's: no generator executes an instruction before its seeds fail.
    hooks.failSeeds();
    tarvix::RunSettings run;
    run.bufferSize = 64 * 1024;
    const auto result = testsupport::runInChild([&] {
        std::filesystem::current_path(directory.path());
        testsupport::runOnItsOwn(row, 4, run);
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "FEHLER: Die Zufallsquelle des Systems liefert keine Startwerte.\n");
    EXPECT_EQ(testsupport::asShownOnConsole(result.standardOutput),
              "  " + std::string(row.label) + std::string(18 - row.label.size(), ' ') + " \n");
    if (!row.fileName.empty()) {
        EXPECT_EQ(testsupport::readFile(directory.path() / row.fileName), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, UnseededRun, ::testing::ValuesIn([] {
                             std::vector<const tarvix::RunRow*> rows;
                             for (const tarvix::RunRow& row : tarvix::runTable()) {
                                 if (row.built()) {
                                     rows.push_back(&row);
                                 }
                             }
                             return rows;
                         }()),
                         [](const auto& info) {
                             std::string name(info.param->label);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
