/*
 * Puts the test seams in front of the system's version and random-number answers.
 */
#include "platform/system_info.h"

#include "platform/system_answers.h"
#include "platform/system_seams.h"

namespace platform {

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!ownVersion(info)) {
        return FALSE;
    }
    // Only major and minor are replaced; the other fields keep the system's answer, which must
    // have succeeded first.
    if (const auto source = systemSeams().reportedVersion) {
        source(&info->dwMajorVersion, &info->dwMinorVersion);
    }
    return TRUE;
}

int rand_s(unsigned int* value) {
    if (const auto source = systemSeams().randS) {
        return source(value);
    }
    const int result = ownRandS(value);
    if (result != 0) {
        *value = 0;
    }
    return result;
}

}  // namespace platform
