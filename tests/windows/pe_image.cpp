/*
 * Turns the bytes of a Windows executable into a PeImage by following offsets from header to
 * header. Image's constructor checks the two signatures and collects the section table, which the
 * later steps need to turn load addresses (RVAs) into file offsets. Its read then walks the import
 * and resource tables and fills image_. Access to the file goes through Bytes, so an offset that
 * leads outside ends in a std::runtime_error.
 */
#include "pe_image.h"

#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::uint32_t importDirectory = 1;
constexpr std::uint32_t resourceDirectory = 2;
constexpr std::uint32_t subdirectoryFlag = 0x80000000;

// Little-endian reads that refuse to leave the file.
class Bytes {
  public:
    explicit Bytes(const std::string& bytes) : bytes_(bytes) {}

    std::uint32_t read(std::size_t offset, std::size_t width) const {
        // The second test subtracts instead of adding offset and width, so no sum can wrap around.
        // With 10 bytes, offset 8 and width 4 are refused because 4 > 2.
        if (offset > bytes_.size() || width > bytes_.size() - offset) {
            throw std::runtime_error("PE image: read beyond the end of the file");
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[offset + i])} << (8 * i);
        }
        return static_cast<std::uint32_t>(value);
    }
    std::uint16_t u16(std::size_t offset) const {
        return static_cast<std::uint16_t>(read(offset, 2));
    }
    std::uint32_t u32(std::size_t offset) const { return read(offset, 4); }

    std::string text(std::size_t offset) const {
        const std::size_t end = bytes_.find('\0', offset);
        if (offset >= bytes_.size() || end == std::string::npos) {
            throw std::runtime_error("PE image: unterminated name");
        }
        return bytes_.substr(offset, end - offset);
    }
    std::string range(std::size_t offset, std::size_t size) const {
        // A read of width 0 checks the offset alone, so the subtraction below cannot wrap.
        read(offset, 0);
        if (size > bytes_.size() - offset) {
            throw std::runtime_error("PE image: data beyond the end of the file");
        }
        return bytes_.substr(offset, size);
    }

  private:
    // A reference, not a copy: the caller's string must outlive this object, as it does within
    // readPeImage.
    const std::string& bytes_;
};

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
};

class Image {
  public:
    explicit Image(const std::string& bytes) : file_(bytes) {
        if (file_.u16(0) != 0x5A4D) {
            throw std::runtime_error("PE image: no MZ header");
        }
        const std::uint32_t pe = file_.u32(0x3C);
        if (file_.u32(pe) != 0x00004550) {
            throw std::runtime_error("PE image: no PE signature");
        }
        const std::size_t coff = pe + 4;
        image_.machine = file_.u16(coff);
        const std::uint16_t sectionCount = file_.u16(coff + 2);
        const std::uint16_t optionalSize = file_.u16(coff + 16);
        optional_ = coff + 20;
        // Read before the directory table is located, because fields ahead of that table are wider
        // in PE32+: it starts at 112 instead of 96, with its entry count in the four bytes before
        // it.
        image_.pe32Plus = file_.u16(optional_) == 0x20B;
        image_.subsystem = file_.u16(optional_ + 68);
        directories_ = optional_ + (image_.pe32Plus ? 112 : 96);
        directoryCount_ = file_.u32(optional_ + (image_.pe32Plus ? 108 : 92));
        const std::size_t sectionTable = optional_ + optionalSize;
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const std::size_t entry = sectionTable + 40u * i;
            sections_.push_back({file_.u32(entry + 12), file_.u32(entry + 8), file_.u32(entry + 20),
                                 file_.u32(entry + 16)});
        }
    }

    PeImage read() {
        readImports();
        readResources();
        return image_;
    }

  private:
    // An index past the table's count gives 0, which both callers take as no such table.
    std::uint32_t directoryAddress(std::uint32_t index) const {
        return index < directoryCount_ ? file_.u32(directories_ + 8u * index) : 0;
    }

    std::size_t fileOffset(std::uint32_t rva) const {
        for (const Section& section : sections_) {
            // Limited by rawSize, since only that many bytes of the section are in the file.
            // Address 0x2010 in a section at 0x2000 with raw offset 0x600 gives 0x610.
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
                return section.rawOffset + (rva - section.virtualAddress);
            }
        }
        throw std::runtime_error("PE image: address outside every section");
    }

    void readImports() {
        const std::uint32_t table = directoryAddress(importDirectory);
        if (table == 0) {
            return;
        }
        const std::size_t thunkWidth = image_.pe32Plus ? 8 : 4;
        // Descriptors are 20 bytes each, and the list ends at one whose name address is 0.
        for (std::size_t descriptor = fileOffset(table); file_.u32(descriptor + 12) != 0;
             descriptor += 20) {
            // A DLL with several descriptors gets one merged set.
            auto& functions = image_.imports[file_.text(fileOffset(file_.u32(descriptor + 12)))];
            // The lookup table; an old linker may leave it out and have only the address table.
            std::uint32_t thunks = file_.u32(descriptor);
            if (thunks == 0) {
                thunks = file_.u32(descriptor + 16);
            }
            for (std::size_t thunk = fileOffset(thunks);; thunk += thunkWidth) {
                const std::uint32_t low = file_.u32(thunk);
                const std::uint32_t high = thunkWidth == 8 ? file_.u32(thunk + 4) : 0;
                if (low == 0 && high == 0) {
                    break;
                }
                // The top bit of an entry, bit 31 or 63 by width, marks an import by number:
                // 0x80000011 in a 32-bit image gives "#17". Otherwise low is the address of a
                // two-byte hint followed by the name.
                const bool byOrdinal =
                    thunkWidth == 8 ? (high & 0x80000000u) != 0 : (low & 0x80000000u) != 0;
                functions.insert(byOrdinal ? "#" + std::to_string(low & 0xFFFF)
                                           : file_.text(fileOffset(low) + 2));
            }
        }
    }

    // The resource tree has three levels: type, id, language; the leaves point at the data.
    void readResources() {
        const std::uint32_t root = directoryAddress(resourceDirectory);
        if (root == 0) {
            return;
        }
        resourceBase_ = fileOffset(root);
        for (const auto& [type, typeDirectory] : numericEntries(0)) {
            for (const auto& [id, idDirectory] : numericEntries(typeDirectory)) {
                for (const auto& [language, leaf] : numericEntries(idDirectory)) {
                    // A leaf's offset counts from the resource base, but the data address stored
                    // there is an RVA and has to go through fileOffset.
                    const std::size_t entry = resourceBase_ + leaf;
                    image_.resources[type].push_back(
                        {id, language,
                         file_.range(fileOffset(file_.u32(entry)), file_.u32(entry + 4))});
                }
            }
        }
    }

    // The entries of the directory at `offset` within the resource section that carry numbers
    // (named ones are passed over): number and the offset of what it points to.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> numericEntries(std::uint32_t offset) {
        const std::size_t directory = resourceBase_ + (offset & ~subdirectoryFlag);
        const std::size_t named = file_.u16(directory + 12);
        const std::size_t numbered = file_.u16(directory + 14);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        // Named entries come first in the table, so counting starts after them: with 1 named and 2
        // numbered, i takes 1 and 2, at 24 and 32 bytes from the directory's start.
        for (std::size_t i = named; i < named + numbered; ++i) {
            const std::size_t entry = directory + 16 + 8 * i;
            entries.emplace_back(file_.u32(entry), file_.u32(entry + 4));
        }
        return entries;
    }

    Bytes file_;
    PeImage image_;
    std::size_t optional_ = 0;
    std::size_t directories_ = 0;
    std::uint32_t directoryCount_ = 0;
    std::vector<Section> sections_;
    // Must be set before the first numericEntries call, which adds it to the offset it is given.
    std::size_t resourceBase_ = 0;
};

}  // namespace

PeImage readPeImage(const std::string& bytes) {
    return Image(bytes).read();
}

}  // namespace testsupport
