#include "platform/cgroup_memory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A whole decimal number, surrounding white space allowed; nullopt for anything else ("max").
std::optional<std::uint64_t> parseNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(first);
    text.remove_suffix(text.size() - text.find_last_not_of(" \t\n") - 1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> readNumber(const fs::path& file) {
    const auto text = readText(file);
    return text ? parseNumber(*text) : std::nullopt;
}

// The value of one "key value" line of memory.stat.
std::optional<std::uint64_t> statValue(const fs::path& statFile, std::string_view key) {
    const auto text = readText(statFile);
    if (!text) {
        return std::nullopt;
    }
    for (std::string_view line : split(*text, '\n')) {
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ' ') {
            return parseNumber(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// mountinfo writes space, tab, line end and backslash in paths as three octal digits.
std::string unescapeMountPath(std::string_view text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        text.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            path += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0'));
            i += 3;
        } else {
            path += text[i];
        }
    }
    return path;
}

struct Hierarchy {
    bool unified;      // cgroup v2
    std::string path;  // the process's cgroup within the hierarchy, "/" for its root
};

// The memory controller's hierarchy from /proc/self/cgroup ("id:controllers:path" lines).
std::optional<Hierarchy> memoryHierarchy(const std::string& cgroupFile) {
    std::optional<Hierarchy> unified;
    for (std::string_view line : split(cgroupFile, '\n')) {
        const std::size_t firstColon = line.find(':');
        const std::size_t secondColon = line.find(':', firstColon + 1);
        if (firstColon == std::string_view::npos || secondColon == std::string_view::npos) {
            continue;
        }
        const std::string_view id = line.substr(0, firstColon);
        const std::string_view controllers =
            line.substr(firstColon + 1, secondColon - firstColon - 1);
        const std::string path(line.substr(secondColon + 1));
        if (id == "0" && controllers.empty()) {
            unified = Hierarchy{true, path};
            continue;
        }
        for (std::string_view controller : split(controllers, ',')) {
            if (controller == "memory") {
                return Hierarchy{false, path};
            }
        }
    }
    return unified;
}

struct Mount {
    std::string root;        // the directory of the hierarchy that is mounted
    std::string mountPoint;  // where it is mounted
};

// The mounts of the hierarchy from /proc/self/mountinfo: "id parent major:minor root mount-point
// options [optional fields] - type source super-options".
std::vector<Mount> hierarchyMounts(const std::string& mountinfo, bool unified) {
    std::vector<Mount> mounts;
    for (std::string_view line : split(mountinfo, '\n')) {
        const std::vector<std::string_view> fields = split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) {
            continue;
        }
        const std::string_view type = dash[1];
        bool matches = false;
        if (unified) {
            matches = type == "cgroup2";
        } else if (type == "cgroup") {
            const std::vector<std::string_view> options = split(dash[3], ',');
            matches = std::find(options.begin(), options.end(), "memory") != options.end();
        }
        if (matches) {
            mounts.push_back({unescapeMountPath(fields[3]), unescapeMountPath(fields[4])});
        }
    }
    return mounts;
}

// `path` below `root`, both absolute paths of the hierarchy; nullopt when it is not inside.
std::optional<fs::path> relativeInside(const std::string& path, const std::string& root) {
    const fs::path relative = fs::path(path).lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative == "." ? fs::path() : relative;
}

// The room that one cgroup directory's own limit leaves; nullopt when it sets none.
std::optional<std::uint64_t> roomAt(const fs::path& directory, bool unified) {
    const auto limit = readNumber(directory / (unified ? "memory.max" : "memory.limit_in_bytes"));
    if (!limit) {
        return std::nullopt;
    }
    std::uint64_t used =
        readNumber(directory / (unified ? "memory.current" : "memory.usage_in_bytes")).value_or(0);
    const std::uint64_t reclaimable =
        statValue(directory / "memory.stat", unified ? "inactive_file" : "total_inactive_file")
            .value_or(0);
    used -= std::min(used, reclaimable);
    return *limit - std::min(*limit, used);
}

fs::path below(const fs::path& root, const std::string& absolutePath) {
    return root / fs::path(absolutePath).relative_path();
}

// The smallest room from the cgroup `relative` below the mounted directory `top` up to `top`.
std::optional<std::uint64_t> roomUpTo(const fs::path& top, fs::path relative, bool unified) {
    std::optional<std::uint64_t> room;
    for (;;) {
        const auto here = roomAt(top / relative, unified);
        if (here && (!room || *here < *room)) {
            room = here;
        }
        if (relative.empty()) {
            return room;
        }
        relative = relative.parent_path();
    }
}

struct MountedCgroup {
    const Mount* mount;
    fs::path relative;  // the cgroup below the mount's root
};

// Of the mounts that show the cgroup, the one that shows the most of its ancestors, whose limits
// count as well: a container may list a mount of its own subtree before the whole hierarchy's.
// On a tie the first listed.
std::optional<MountedCgroup> widestMountOf(const std::string& cgroup,
                                           const std::vector<Mount>& mounts) {
    std::optional<MountedCgroup> widest;
    for (const Mount& mount : mounts) {
        const auto relative = relativeInside(cgroup, mount.root);
        if (relative &&
            (!widest || std::distance(relative->begin(), relative->end()) >
                            std::distance(widest->relative.begin(), widest->relative.end()))) {
            widest = MountedCgroup{&mount, *relative};
        }
    }
    return widest;
}

}  // namespace

std::optional<std::uint64_t> memoryCgroupRoom(const fs::path& root) {
    const auto cgroupFile = readText(below(root, "/proc/self/cgroup"));
    const auto mountinfo = readText(below(root, "/proc/self/mountinfo"));
    if (!cgroupFile || !mountinfo) {
        return std::nullopt;
    }
    const auto hierarchy = memoryHierarchy(*cgroupFile);
    if (!hierarchy) {
        return std::nullopt;
    }
    const std::vector<Mount> mounts = hierarchyMounts(*mountinfo, hierarchy->unified);
    const auto mounted = widestMountOf(hierarchy->path, mounts);
    if (!mounted) {
        return std::nullopt;
    }
    return roomUpTo(below(root, mounted->mount->mountPoint), mounted->relative, hierarchy->unified);
}

}  // namespace platform
