/*
 * Holds the part of OutputFile that is the same on every system: moving, the order of opening and
 * closing, and the choice of how to replace contents. open goes through hold to openAndLock and
 * then startWriting, and undoes the hold when that last step fails. failed_ carries a write error
 * forward until closeAndConfirmWrites reports it or hold starts afresh.
 */
#include "platform/output_file.h"

#include <utility>

#include "platform/file_writes.h"
#include "platform/removal_registry.h"

namespace platform {

OutputFile::~OutputFile() {
    release();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
    moveFrom(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        release();
        moveFrom(other);
    }
    return *this;
}

// Leaves the source closed and without a removal slot, so only one object closes the file. The
// target must have been released before, or its open file would be lost.
void OutputFile::moveFrom(OutputFile& other) noexcept {
    system_ = std::exchange(other.system_, {});
    name_ = std::exchange(other.name_, {});
    regular_ = std::exchange(other.regular_, false);
    append_ = std::exchange(other.append_, false);
    failed_ = std::exchange(other.failed_, false);
    replaceable_ = std::exchange(other.replaceable_, true);
    removalSlot_ = std::exchange(other.removalSlot_, -1);
}

// The result is dropped here, so a caller who needs to know of a failed write must call
// closeAndConfirmWrites first.
void OutputFile::release() {
    if (isOpen()) {
        closeAndConfirmWrites();
    }
}

OutputFile::OpenResult OutputFile::hold(const std::string& name, bool append) {
    release();
    failed_ = false;
    append_ = append;
    replaceable_ = true;
    name_ = name;
    return openAndLock(name);
}

OutputFile::OpenResult OutputFile::open(const std::string& name, bool append) {
    const OpenResult result = hold(name, append);
    if (result == OpenResult::opened && !startWriting()) {
        closeAndConfirmWrites();
        return OpenResult::failed;
    }
    return result;
}

bool OutputFile::closeAndConfirmWrites() {
    keepOnEarlyEnd();
    // closeHeldFile stands first so that the file is closed even after an earlier failure.
    failed_ = !closeHeldFile() || failed_;
    return !failed_;
}

bool OutputFile::isRegularFile() const {
    return isOpen() && regular_;
}

bool OutputFile::write(const void* data, std::int64_t bytes) {
    if (!failed_ && bytes > 0) {
        failed_ = !isOpen() || !writeAll(system_.file, data, bytes);
    }
    return !failed_;
}

bool OutputFile::replaceContents(const void* data, std::int64_t bytes) {
    keepOnEarlyEnd();
    if (!isRegularFile() || append_) {
        return write(data, bytes);
    }
    // replaceBesideIt may clear replaceable_, which is why it is tested again below.
    if (replaceable_ && replaceBesideIt(data, bytes)) {
        return true;
    }
    // A failed write beside the file leaves the name as it was and is reported as such. In place
    // only the file that the name still leads to is written: a nameless one would take the
    // document where no one finds it, another program's would lose its own.
    if (replaceable_ || !stillNamed()) {
        return false;
    }
    return rewriteInPlace(data, bytes);
}

bool OutputFile::stillNamed() const {
    return !isRegularFile() || regularFileIdentity(name_) == identity();
}

void OutputFile::keepOnEarlyEnd() {
    // The exchange leaves -1 behind, so a slot is withdrawn only once.
    withdrawFromRemoval(std::exchange(removalSlot_, -1));
    dropCreatorMark();
}

// The counter is shared by the whole process: process 4711 gets ".tarvix-4711-0", then
// ".tarvix-4711-1".
std::string OutputFile::nextReplacementSuffix(std::uint64_t processId) {
    static std::uint64_t counter = 0;
    return ".tarvix-" + std::to_string(processId) + "-" + std::to_string(counter++);
}

}  // namespace platform
