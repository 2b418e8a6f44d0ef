// An output file with one writer at a time.
//
// The file is opened without changing a byte of it, then locked for exclusive writing, and only
// then emptied or positioned at its end, or replaced as a whole. A second program that finds the
// lock taken leaves the file as it is, so a file never holds a mix of two programs' output. On
// Linux the lock is flock's, held until the file is closed; on Windows the file is opened without
// write sharing. Only regular files are locked, emptied and replaced: a device or a pipe in the
// file's place is written as it is, as many writers as there are.
//
// A symbolic link in the name's last place is followed only when it belongs to the caller or to
// the owner of the directory that holds it, in any directory: a link that someone else has put
// there may lead the caller's writes into a file of the caller's that the link's owner could not
// write. The directories on the way to the name are resolved by the system under its own rules.
//
// A file that this process created and has not used yet is removed again when the program ends
// early (removeUnusedCreatedFiles), so that a call that ends before its runs leaves no empty files
// behind. On Linux such a file also carries a mark with the creator's process until it is used,
// so that a later call can tell the files that a killed process left (removeLeftovers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What tells one file from every other on the system: two names that lead to the same file have
// the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The room that a file system leaves the caller.
struct FileSystemRoom {
    // Equal for every file on one file system.
    std::uint64_t fileSystem = 0;
    std::uint64_t freeBytes = 0;
};

class OutputFile {
  public:
    enum class OpenResult { opened, lockedByAnother, failed, untrustedLink };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    // Opens `name` for writing, creating it when it is missing, and takes its lock, without
    // changing a byte of it. With `append` every write goes to the file's end.
    OpenResult hold(const std::string& name, bool append);

    // hold, then startWriting: the file emptied, or with `append` positioned at its end.
    OpenResult open(const std::string& name, bool append);

    // Empties the held file and goes back to its start, or with `append` leaves it as it is for
    // writes at its end. False when the system refuses.
    bool startWriting();

    bool isOpen() const;

    // A regular file, locked, emptied and replaced as described above; false for a device or a
    // pipe, and when nothing is open.
    bool isRegularFile() const;

    // The open file's identity; none when nothing is open or the system does not tell.
    std::optional<FileIdentity> identity() const;

    // The bytes that the open file takes on its file system now.
    std::uint64_t allocatedBytes() const;

    // The open regular file's length in bytes now, where the next write goes when it appends;
    // none for a device or a pipe, and when nothing is open.
    std::optional<std::int64_t> length() const;

    // The room on the open file's file system; none when the system does not tell.
    std::optional<FileSystemRoom> room() const;

    // Makes `bytes` the file's whole content, keeping the lock. A regular file is replaced: the
    // bytes go to a new file beside it, which takes the lock and then the file's name, so that
    // the name always holds either the old content or the new one, never a part. Where no file
    // can be made beside it (a directory without write permission, a file of several names) the
    // bytes are written over the old content in place. A name that another program has removed
    // gets the new file again; one that another program has given to a file of its own is left
    // to it, and the replacement fails (stillNamed tells the two failures apart). Anything else
    // (a device, a pipe) gets the bytes written to it. False when a write fails; the name keeps
    // its old content then, unless it is written in place.
    bool replaceContents(const void* data, std::int64_t bytes);

    // Writes all `bytes`; false when the system refuses any of them. After a failure every
    // further write fails too.
    bool write(const void* data, std::int64_t bytes);

    // Whether the name that the file was opened by still leads to it: false once another program
    // has removed the name or given it to another file. Always true for a device or a pipe.
    bool stillNamed() const;

    // Closes the file, which releases its lock; from then on the file stays, even when the
    // program ends early. True when every write and the close succeeded.
    bool closeAndConfirmWrites();

  private:
    // What the system holds for the open file.
#ifdef _WIN32
    struct SystemParts {
        void* file = nullptr;  // the handle
    };
#else
    struct SystemParts {
        int file = -1;  // the descriptor
        // The directory that holds the name, and the name within it.
        int directory = -1;
        std::string entry;
        // Where a replacement takes the file's place, when it can: the directory that holds the
        // file (the link's target, for a name that is a link) and the file's name in it.
        int replacementDirectory = -1;
        std::string replacementEntry;
        // Whether the file carries the mark of a creator that has not used it yet.
        bool marked = false;
    };
#endif

    // Opening, and the making of a replacement, give up after this many rounds in which the name
    // changed under them.
    static constexpr int openAttempts = 100;

    // What follows the file's name in the name of its next replacement:
    // ".tarvix-<process>-<counter>".
    static std::string nextReplacementSuffix(std::uint64_t processId);

    // hold's work on this system: opens `name`, for appending where append_ says so, and locks
    // it.
    OpenResult openAndLock(const std::string& name);
    // Closes what the system holds for the file; false when the file's own close failed.
    bool closeHeldFile();
    void release();
    void moveFrom(OutputFile& other) noexcept;
    // The file is used from now on: it stays when the program ends early.
    void keepOnEarlyEnd();
    // The file was made by this process: it goes again when the program ends early, and until it
    // is used it carries its creator's mark where the system keeps one.
    void enterCreatedFile();
    void dropCreatorMark();
    bool rewriteInPlace(const void* data, std::int64_t bytes);
    bool replaceBesideIt(const void* data, std::int64_t bytes);

#ifndef _WIN32
    // Removes, beside the file, the replacements that a process which no longer exists left.
    void removeLeftoverReplacements() const;
#endif

    SystemParts system_;
    // The name as the caller gave it.
    std::string name_;
    bool regular_ = false;
    bool append_ = false;
    bool failed_ = false;
    // Whether replacements go beside the file; false once one could not.
    bool replaceable_ = true;
    // The file's slot in the list of files to remove when the program ends early, or -1.
    int removalSlot_ = -1;
};

// The identity of the regular file that `name` leads to, following links; none when the name
// leads to nothing or to something other than a regular file.
std::optional<FileIdentity> regularFileIdentity(const std::string& name);

// The identities of the regular files behind standard input, output and error; none for a
// stream that is a terminal, a pipe or a device.
std::optional<FileIdentity> standardInputFile();
std::optional<FileIdentity> standardOutputFile();
std::optional<FileIdentity> standardErrorFile();

// Removes every file that an OutputFile of this process created and locked and has not used since
// (neither startWriting, replaceContents nor closeAndConfirmWrites), provided the name still leads
// to that file. On Linux it is safe to call from a signal handler.
void removeUnusedCreatedFiles();

// Removes the files named `names` in `directory` that a process of this program created and
// never used before it ended without removing them (killed, say): only files that still carry
// the creator's mark, hold no byte, belong to the caller, are locked by no one and whose creator
// no longer exists. Nothing where the system keeps no marks.
void removeLeftovers(const std::string& directory, const std::vector<std::string>& names);

}  // namespace platform
