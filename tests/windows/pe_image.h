// What a test needs to know of a Windows executable, read from its bytes: the PE headers, the
// imported DLLs and functions, and the resources.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr std::uint16_t machineI386 = 0x014C;
inline constexpr std::uint16_t machineAmd64 = 0x8664;
inline constexpr std::uint16_t subsystemConsole = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI
inline constexpr std::uint32_t resourceTypeManifest = 24;

struct Resource {
    std::uint32_t id = 0;
    std::uint32_t language = 0;
    std::string bytes;
};

struct PeImage {
    std::uint16_t machine = 0;
    bool pe32Plus = false;  // the optional header of a 64-bit image
    std::uint16_t subsystem = 0;
    // The imported functions by DLL name as the image spells it ("KERNEL32.dll").
    std::map<std::string, std::set<std::string>> imports;
    // Every resource with a numeric type and id, by type.
    std::map<std::uint32_t, std::vector<Resource>> resources;
};

// Throws std::runtime_error when the bytes are no PE image or a table points outside them.
PeImage readPeImage(const std::string& bytes);

}  // namespace testsupport
