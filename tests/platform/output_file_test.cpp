// One writer per output file: the lock comes before any byte changes, on every system.
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::OutputFile;

// Reads the bytes as they are, without newline translation. A file that cannot be opened also
// gives "", so tests that care whether a file exists ask fs::exists as well.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OutputFileTest : public ::testing::Test {
  protected:
    // The random number keeps test processes that run at the same time out of each other's
    // directories, where their locks and file counts would disturb one another.
    OutputFileTest()
        : directory_(fs::temp_directory_path() /
                     ("tarvix-output-file-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(directory_);
    }
    ~OutputFileTest() override {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the test program.
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    std::string path(const char* name) const { return (directory_ / name).string(); }

    // Replaces whatever the file held. The temporary stream is closed at the end of the statement,
    // so the bytes are in the file before the next line of a test runs.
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
        EXPECT_TRUE(file.closeAndConfirmWrites());
        EXPECT_EQ(contentsOf(path("mwc.dat")), append ? "old bytesnew" : "new");
    }
}

TEST_F(OutputFileTest, CreatesAMissingFile) {
    OutputFile file;
    ASSERT_EQ(file.open(path("mcg.dat"), false), OutputFile::OpenResult::opened);
    EXPECT_TRUE(file.closeAndConfirmWrites());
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
    EXPECT_TRUE(first.closeAndConfirmWrites());

    OutputFile next;
    EXPECT_EQ(next.open(path("mt.dat"), false), OutputFile::OpenResult::opened);
    EXPECT_TRUE(next.closeAndConfirmWrites());
    EXPECT_EQ(contentsOf(path("mt.dat")), "");
}

TEST_F(OutputFileTest, ADirectoryInTheFilesPlaceCannotBeOpened) {
    fs::create_directory(path("mwc.dat"));
    OutputFile file;
    // Reported as failed and not as lockedByAnother, so a caller can tell a wrong path from a file
    // in use.
    EXPECT_EQ(file.open(path("mwc.dat"), false), OutputFile::OpenResult::failed);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(OutputFileTest, MovingHandsOverTheOpenFile) {
    OutputFile file;
    ASSERT_EQ(file.open(path("mwc.dat"), false), OutputFile::OpenResult::opened);
    OutputFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(moved.write("abc", 3));
    EXPECT_TRUE(moved.closeAndConfirmWrites());
    EXPECT_EQ(contentsOf(path("mwc.dat")), "abc");
}

// Holding a file changes nothing; the run's start empties it, or appends behind its bytes.
TEST_F(OutputFileTest, HoldingChangesNoByteUntilWritingStarts) {
    for (const bool append : {false, true}) {
        place("mwc.dat", "old bytes");
        OutputFile file;
        ASSERT_EQ(file.hold(path("mwc.dat"), append), OutputFile::OpenResult::opened);
        EXPECT_EQ(contentsOf(path("mwc.dat")), "old bytes");
        ASSERT_TRUE(file.startWriting());
        EXPECT_TRUE(file.write("new", 3));
        // A second start empties again and writes from the file's start, not behind the hole.
        ASSERT_TRUE(file.startWriting());
        EXPECT_TRUE(file.write("newer", 5));
        EXPECT_TRUE(file.closeAndConfirmWrites());
        EXPECT_EQ(contentsOf(path("mwc.dat")), append ? "old bytesnewnewer" : "newer");
    }
}

// Each replacement leaves the whole new content under the name, no file beside it, and the lock
// with the name all along.
TEST_F(OutputFileTest, AReplacementIsWholeAndKeepsOtherWritersOut) {
    place("r.json", "a stale document that is longer than the new ones");
    OutputFile file;
    ASSERT_EQ(file.hold(path("r.json"), false), OutputFile::OpenResult::opened);
    for (const std::string document : {"{\"runs\": 0}", "{\"runs\": 1}"}) {
        ASSERT_TRUE(file.replaceContents(document.data(), std::ssize(document)));
        EXPECT_EQ(contentsOf(path("r.json")), document);
        OutputFile other;
        EXPECT_EQ(other.hold(path("r.json"), false), OutputFile::OpenResult::lockedByAnother);
        EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
    }
    EXPECT_TRUE(file.closeAndConfirmWrites());
    OutputFile next;
    EXPECT_EQ(next.hold(path("r.json"), false), OutputFile::OpenResult::opened);
}

// A file of two names, which a replacement would split, is rewritten in place on every system:
// both names show the new content.
TEST_F(OutputFileTest, AFileOfTwoNamesIsRewrittenInPlace) {
    place("r.json", "an old document, longer than the new one");
    fs::create_hard_link(path("r.json"), path("second-name.json"));
    OutputFile file;
    ASSERT_EQ(file.hold(path("r.json"), false), OutputFile::OpenResult::opened);
    ASSERT_TRUE(file.replaceContents("new", 3));
    EXPECT_TRUE(file.closeAndConfirmWrites());
    EXPECT_EQ(contentsOf(path("r.json")), "new");
    EXPECT_EQ(contentsOf(path("second-name.json")), "new");
}

// Only what this process made and has not used since goes when the program ends early.
TEST_F(OutputFileTest, FilesCreatedAndNotUsedAreRemovedWhenTheProgramEndsEarly) {
    place("found.dat", "found");
    OutputFile created;
    OutputFile started;
    OutputFile found;
    ASSERT_EQ(created.hold(path("created.dat"), false), OutputFile::OpenResult::opened);
    ASSERT_EQ(started.hold(path("started.dat"), false), OutputFile::OpenResult::opened);
    ASSERT_EQ(found.hold(path("found.dat"), false), OutputFile::OpenResult::opened);
    ASSERT_TRUE(started.startWriting());
    platform::removeUnusedCreatedFiles();
    created.closeAndConfirmWrites();
    started.closeAndConfirmWrites();
    found.closeAndConfirmWrites();
    EXPECT_FALSE(fs::exists(path("created.dat")));
    EXPECT_TRUE(fs::exists(path("started.dat")));
    EXPECT_EQ(contentsOf(path("found.dat")), "found");
}

TEST_F(OutputFileTest, EveryNameOfAFileGivesItsIdentity) {
    OutputFile file;
    ASSERT_EQ(file.hold(path("mwc.dat"), false), OutputFile::OpenResult::opened);
    place("mt.dat", "another file");
    const auto identity = file.identity();
    // Checked first, since two empty optionals compare equal and the comparisons below would then
    // pass without an identity.
    ASSERT_TRUE(identity);
    EXPECT_EQ(platform::regularFileIdentity(path("mwc.dat")), identity);
    // The extra "." makes another string for the same file, so comparing the paths as text would
    // not be enough.
    EXPECT_EQ(platform::regularFileIdentity((directory_ / "." / "mwc.dat").string()), identity);
    EXPECT_NE(platform::regularFileIdentity(path("mt.dat")), identity);
    // A name without a file gives no identity, and asking for it is not an error.
    EXPECT_FALSE(platform::regularFileIdentity(path("missing.dat")));
}

// The room of the file system that holds the directory, the same for both of its files.
TEST_F(OutputFileTest, TwoFilesInOneDirectoryShareTheRoomOfTheirFileSystem) {
    OutputFile first;
    OutputFile second;
    ASSERT_EQ(first.hold(path("mwc.dat"), false), OutputFile::OpenResult::opened);
    ASSERT_EQ(second.hold(path("mt.dat"), false), OutputFile::OpenResult::opened);
    const auto room = first.room();
    // Must hold before room is dereferenced; the room can be missing.
    ASSERT_TRUE(room);
    EXPECT_GT(room->freeBytes, 0u);
    ASSERT_TRUE(second.room());
    // Only the file system is compared, not the free bytes, which other programs may change
    // between the two calls.
    EXPECT_EQ(second.room()->fileSystem, room->fileSystem);
}

}  // namespace
