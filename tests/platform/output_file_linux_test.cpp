// Output files on Linux: devices and the failures they report, symbolic links and whose they
// are, and replacements that keep the file's names, rights and lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "platform/output_file.h"
#include "platform/whole_transfer.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using platform::OutputFile;
using Result = OutputFile::OpenResult;
using testsupport::PrintTo;

// A device is shared by design: neither locked nor truncated, so two programs may write it.
TEST(OutputFileDevices, AreNeitherLockedNorTruncated) {
    OutputFile first;
    OutputFile second;
    EXPECT_EQ(first.open("/dev/null", false), OutputFile::OpenResult::opened);
    EXPECT_EQ(second.open("/dev/null", false), OutputFile::OpenResult::opened);
    EXPECT_TRUE(first.write("abc", 3));
    EXPECT_TRUE(first.closeAndConfirmWrites());
    EXPECT_TRUE(second.closeAndConfirmWrites());
}

TEST(OutputFileDevices, AWriteThatTheDeviceRefusesFailsTheClose) {
    OutputFile file;
    ASSERT_EQ(file.open("/dev/full", false), OutputFile::OpenResult::opened);
    EXPECT_FALSE(file.write("abc", 3));
    EXPECT_FALSE(file.write("d", 1));
    EXPECT_FALSE(file.closeAndConfirmWrites());
}

// The user that the cases below make the owner of links and directories that are not root's,
// and a group of another number: an owner's user id told from its group id.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 12345;

enum class Owner { caller, otherUser };

struct LinkCase {
    const char* name;
    Owner directoryOwner;
    mode_t directoryMode;
    Owner linkOwner;
    Result expected;
};

class OutputFileLinks : public ::testing::TestWithParam<LinkCase> {};

// mwc.dat is a link to a file of the caller's. It is followed when its owner is the caller or the
// directory's owner, and refused otherwise, in any directory; a refused link leaves the file as
// it is.
TEST_P(OutputFileLinks, AreFollowedOnlyWhenTheCallerOrTheDirectorysOwnerMadeThem) {
    const LinkCase& c = GetParam();
    const bool someoneElse =
        c.directoryOwner == Owner::otherUser || c.linkOwner == Owner::otherUser;
    if (someoneElse && geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root can give a link or a directory to another user";
    }
    testsupport::TemporaryDirectory top;
    const fs::path shared = top.path() / "shared";
    fs::create_directory(shared);
    const fs::path callersFile = top.path() / "callers-file";
    testsupport::writeFile(callersFile, "the caller's bytes");
    const fs::path link = shared / "mwc.dat";
    fs::create_symlink(callersFile, link);
    if (c.linkOwner == Owner::otherUser) {
        ASSERT_EQ(lchown(link.c_str(), otherUser, otherGroup), 0);
    }
    if (c.directoryOwner == Owner::otherUser) {
        ASSERT_EQ(chown(shared.c_str(), otherUser, otherGroup), 0);
    }
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);

    OutputFile file;
    EXPECT_EQ(file.hold(link.string(), false), c.expected);
    EXPECT_EQ(testsupport::readFile(callersFile), "the caller's bytes");
    if (c.expected == Result::opened) {
        ASSERT_TRUE(file.startWriting());
        EXPECT_TRUE(file.write("new", 3));
        EXPECT_TRUE(file.closeAndConfirmWrites());
        EXPECT_EQ(testsupport::readFile(callersFile), "new");
    } else {
        EXPECT_FALSE(file.isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFileLinks,
    ::testing::Values(LinkCase{"CallersOwnLink", Owner::caller, 0700, Owner::caller,
                               Result::opened},
                      LinkCase{"OthersLinkInAStickyWorldWritableDirectory", Owner::caller, 01777,
                               Owner::otherUser, Result::untrustedLink},
                      LinkCase{"OthersLinkInAWorldWritableDirectory", Owner::caller, 0777,
                               Owner::otherUser, Result::untrustedLink},
                      LinkCase{"OthersLinkInTheCallersOwnDirectory", Owner::caller, 0755,
                               Owner::otherUser, Result::untrustedLink},
                      LinkCase{"LinkOfTheDirectorysOwner", Owner::otherUser, 01777,
                               Owner::otherUser, Result::opened}),
    testsupport::caseName);

class OutputFileReplacement : public ::testing::Test {
  protected:
    fs::path file(const char* name) const { return directory_.path() / name; }

    static void replace(OutputFile& output, const std::string& bytes) {
        ASSERT_TRUE(output.replaceContents(bytes.data(), std::ssize(bytes)));
    }

    testsupport::TemporaryDirectory directory_;
};

// A result file that is a link: the replacement takes the place of the file it leads to, and the
// link stays a link.
TEST_F(OutputFileReplacement, GoesBesideTheFileALinkLeadsTo) {
    fs::create_directory(file("results"));
    testsupport::writeFile(file("results") / "r.json", "old");
    fs::create_symlink("results/r.json", file("r.json"));
    OutputFile output;
    ASSERT_EQ(output.hold(file("r.json").string(), false), Result::opened);
    replace(output, "new document");
    EXPECT_TRUE(fs::is_symlink(file("r.json")));
    EXPECT_EQ(testsupport::readFile(file("results") / "r.json"), "new document");
    EXPECT_EQ(std::distance(fs::directory_iterator(file("results")), fs::directory_iterator()), 1);
}

// The replacement keeps the file's access rights, whatever the process's umask says: rights
// that the replacement, made for its owner alone, does not have from the start.
TEST_F(OutputFileReplacement, KeepsTheFilesAccessRights) {
    testsupport::writeFile(file("r.csv"), "old");
    const fs::perms rights = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file("r.csv"), rights);
    OutputFile output;
    ASSERT_EQ(output.hold(file("r.csv").string(), false), Result::opened);
    replace(output, "new");
    EXPECT_EQ(fs::status(file("r.csv")).permissions(), rights);
}

// Where the caller may not put a file in the name's place, the file is rewritten in place: a
// directory without write permission for it, or a sticky one where the file is another user's.
// Root may do both, so the caller here is another user (or, without root, the test itself, which
// then skips the sticky case).
class OutputFileInPlace : public OutputFileReplacement,
                          public ::testing::WithParamInterface<mode_t> {};

TEST_P(OutputFileInPlace, RewritesWhereNoFileCanTakeTheNamesPlace) {
    const bool sticky = (GetParam() & S_ISVTX) != 0;
    if (sticky && geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root can leave a file of another user in the directory";
    }
    testsupport::writeFile(file("r.json"), "an old document, longer than the new one");
    fs::permissions(file("r.json"), fs::perms::all);
    ASSERT_EQ(chmod(directory_.path().c_str(), GetParam()), 0);
    const auto result = testsupport::runInChild([this] {
        if (geteuid() == 0 && (setgid(otherUser) != 0 || setuid(otherUser) != 0)) {
            _exit(2);
        }
        OutputFile output;
        if (output.hold(file("r.json").string(), false) != Result::opened) {
            _exit(3);
        }
        _exit(output.replaceContents("new", 3) && output.closeAndConfirmWrites() ? 0 : 4);
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(testsupport::readFile(file("r.json")), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_.path()), fs::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(Directories, OutputFileInPlace,
                         ::testing::Values(mode_t{0755}, mode_t{01777}), [](const auto& info) {
                             return std::string(info.param == 0755 ? "WithoutWritePermission"
                                                                   : "StickyAndTheFileAnothers");
                         });

// Another program that holds a file and replaces it the moment a second writer opens it. Its
// write lease on the file makes the second writer's open wait, with the name already resolved to
// the old file, until the lease goes, and the kernel tells it by SIGIO: it then puts a new file
// under the name, locked, and closes the old one, which ends the lease and lets the open go on.
// So the second writer opens the old file and may lock it, since no one holds it any more, while
// the name already leads to the new, locked one.
class ReplacingProgram {
  public:
    explicit ReplacingProgram(const fs::path& file) {
        int leased[2];
        int ending[2];
        if (pipe(leased) != 0 || pipe(ending) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(leased[0]);
            close(ending[1]);
            actOn(file, leased[1], ending[0]);
        }
        close(leased[1]);
        close(ending[0]);
        ending_ = ending[1];
        char answer = 0;
        leased_ = child_ > 0 && read(leased[0], &answer, 1) == 1 && answer == 'y';
        close(leased[0]);
    }
    ~ReplacingProgram() { finish(); }
    ReplacingProgram(const ReplacingProgram&) = delete;
    ReplacingProgram& operator=(const ReplacingProgram&) = delete;

    // Whether the lease was granted; the file system may not grant leases at all.
    bool leased() const { return leased_; }

    // Lets the program end, releasing the new file's lock: its exit code, 0 when every step of the
    // replacement succeeded.
    int finish() {
        if (child_ <= 0) {
            return -1;
        }
        // Where no open came, the lease's signal is played, so that the program never waits for
        // ever; one that came already is blocked and pending and changes nothing.
        kill(child_, SIGIO);
        close(ending_);
        int status = 0;
        const pid_t child = std::exchange(child_, -1);
        platform::retryingInterrupted([&] { return waitpid(child, &status, 0); });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    [[noreturn]] static void actOn(const fs::path& file, int leased, int ending) {
        sigset_t breaking;
        sigemptyset(&breaking);
        sigaddset(&breaking, SIGIO);
        sigprocmask(SIG_BLOCK, &breaking, nullptr);
        const int old = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        const bool granted =
            old >= 0 && flock(old, LOCK_EX | LOCK_NB) == 0 && fcntl(old, F_SETLEASE, F_WRLCK) == 0;
        const char answer = granted ? 'y' : 'n';
        if (write(leased, &answer, 1) != 1 || !granted) {
            _exit(2);
        }
        siginfo_t signal{};
        if (sigwaitinfo(&breaking, &signal) != SIGIO) {
            _exit(3);
        }
        const fs::path beside = file.string() + ".new";
        const int replacement = open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool replaced = replacement >= 0 && flock(replacement, LOCK_EX | LOCK_NB) == 0 &&
                              write(replacement, "new", 3) == 3 &&
                              rename(beside.c_str(), file.c_str()) == 0;
        close(old);
        char ignored = 0;
        while (read(ending, &ignored, 1) > 0) {
        }
        _exit(replaced ? 0 : 4);
    }

    pid_t child_ = -1;
    int ending_ = -1;
    bool leased_ = false;
};

// The lock that the second writer gets is on a file that no longer has the name, so it looks
// again and finds the name's file locked.
TEST_F(OutputFileReplacement, KeepsOutAWriterWhoseLockCameJustTooLate) {
    testsupport::writeFile(file("r.json"), "old");
    ReplacingProgram other(file("r.json"));
    if (!other.leased()) {
        GTEST_SKIP() << "the file system grants no lease on " << file("r.json")
                     << ", without which the moment between opening and locking cannot be met";
    }
    OutputFile latecomer;
    EXPECT_EQ(latecomer.hold(file("r.json").string(), false), Result::lockedByAnother);
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(testsupport::readFile(file("r.json")), "new");
}

}  // namespace
