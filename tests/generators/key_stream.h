// Helpers for the generators whose values are a key stream: the published bytes as written in the
// documents, and the bytes that values make in memory (and so in the output files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// "76b8e0ad a0f13d90 ..." to its bytes; spaces are ignored.
inline std::vector<unsigned char> fromHex(std::string_view hex) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (const char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The next `count` values through get, as a worker's fill pass takes them, as bytes in memory.
template <typename G>
std::vector<unsigned char> streamBytes(G& generator, std::size_t count) {
    std::vector<typename G::ValueType> values(count);
    for (auto& value : values) {
        generator.get(value);
    }
    std::vector<unsigned char> bytes(count * sizeof(typename G::ValueType));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

}  // namespace testsupport
