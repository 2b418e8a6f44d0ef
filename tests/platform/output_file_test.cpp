// One writer per output file: the lock comes before any byte changes, on every system.
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::OutputFile;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OutputFileTest : public ::testing::Test {
  protected:
    OutputFileTest()
        : directory_(fs::temp_directory_path() /
                     ("tarvix-output-file-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(directory_);
    }
    ~OutputFileTest() override {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    std::string path(const char* name) const { return (directory_ / name).string(); }

    void place(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    fs::path directory_;
};

TEST_F(OutputFileTest, TruncatesOrAppendsOnceItHoldsTheFile) {
    for (const bool append : {false, true}) {
        place("mwc.dat", "old bytes");
        OutputFile file;
        ASSERT_EQ(file.open(path("mwc.dat"), append), OutputFile::OpenResult::opened);
        EXPECT_TRUE(file.write("new", 3));
        EXPECT_TRUE(file.close());
        EXPECT_EQ(contentsOf(path("mwc.dat")), append ? "old bytesnew" : "new");
    }
}

TEST_F(OutputFileTest, CreatesAMissingFile) {
    OutputFile file;
    ASSERT_EQ(file.open(path("mcg.dat"), false), OutputFile::OpenResult::opened);
    EXPECT_TRUE(file.close());
    EXPECT_TRUE(fs::exists(path("mcg.dat")));
    EXPECT_EQ(fs::file_size(path("mcg.dat")), 0u);
}

// The second writer, truncating or appending, is turned away without touching a byte; once the
// first has closed the file, the next one gets it.
TEST_F(OutputFileTest, ASecondWriterIsRefusedWhileTheFirstHoldsTheFile) {
    place("mt.dat", "first writer's bytes");
    OutputFile first;
    ASSERT_EQ(first.open(path("mt.dat"), true), OutputFile::OpenResult::opened);
    for (const bool append : {false, true}) {
        OutputFile second;
        EXPECT_EQ(second.open(path("mt.dat"), append), OutputFile::OpenResult::lockedByAnother)
            << (append ? "appending" : "truncating");
        EXPECT_FALSE(second.isOpen());
        EXPECT_FALSE(second.write("x", 1));
    }
    EXPECT_EQ(contentsOf(path("mt.dat")), "first writer's bytes");
    EXPECT_TRUE(first.write("!", 1));
    EXPECT_TRUE(first.close());

    OutputFile next;
    EXPECT_EQ(next.open(path("mt.dat"), false), OutputFile::OpenResult::opened);
    EXPECT_TRUE(next.close());
    EXPECT_EQ(contentsOf(path("mt.dat")), "");
}

TEST_F(OutputFileTest, ADirectoryInTheFilesPlaceCannotBeOpened) {
    fs::create_directory(path("mwc.dat"));
    OutputFile file;
    EXPECT_EQ(file.open(path("mwc.dat"), false), OutputFile::OpenResult::failed);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(OutputFileTest, MovingHandsOverTheOpenFile) {
    OutputFile file;
    ASSERT_EQ(file.open(path("mwc.dat"), false), OutputFile::OpenResult::opened);
    OutputFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(moved.write("abc", 3));
    EXPECT_TRUE(moved.close());
    EXPECT_EQ(contentsOf(path("mwc.dat")), "abc");
}

}  // namespace
