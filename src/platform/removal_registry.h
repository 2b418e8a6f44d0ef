// The files that this process created and locked and has not used since, to be removed when the
// program ends early (platform::removeUnusedCreatedFiles in output_file.h), so that a call that
// ends before its runs leaves no empty files behind.
//
// The list is a fixed table: its walk may run in a signal handler, which may neither allocate nor
// take a lock. Files are entered and withdrawn on the main thread only; an entry is filled before
// its slot is armed, so that the walk reads only what the arming has published.
#pragma once

#include "platform/output_file.h"

namespace platform {

// What the system needs to remove a created file again.
struct CreatedFile {
#ifdef _WIN32
    // The file's handle, through which it is marked for deletion.
    void* handle = nullptr;
#else
    // The directory that holds the file, its name there, and the file that the name must still
    // lead to: the name may have been given to another file since.
    int directory = -1;
    char entry[256] = {};
    FileIdentity identity;
#endif
};

// More than a call ever creates; a file beyond them simply stays when the program ends early.
inline constexpr int removalCapacity = 64;

// Enters `file`: its slot, or -1 when every slot is taken.
int enterForRemoval(const CreatedFile& file);

// Takes the file of `slot` off the list, so that it stays; nothing for -1.
void withdrawFromRemoval(int slot);

// Removes `file`, provided its name still leads to it, as the system removes a file; the output
// file of each system defines it. Safe in a signal handler. removeUnusedCreatedFiles takes every
// entered file off the list and hands it here, each once.
void removeCreatedFile(const CreatedFile& file);

}  // namespace platform
