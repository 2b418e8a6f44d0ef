/*
 * Opens one of the call's files and reads ranges of it, turning each failure into a FileError with
 * a finished German line. The constructor settles the file's place text once, and its own errors
 * and those of later reads all quote it.
 */
#include "tarvix-verify/data_file.h"

#include "tarvix-verify/printable.h"

namespace verify {
namespace {

// What a file that is not a regular one is, for the line that refuses it.
std::string kindOf(platform::FileKind kind) {
    switch (kind) {
        case platform::FileKind::directory:
            return "ein Verzeichnis";
        case platform::FileKind::fifo:
            return "eine FIFO";
        case platform::FileKind::characterDevice:
            return "ein zeichenorientiertes Gerät";
        case platform::FileKind::blockDevice:
            return "ein blockorientiertes Gerät";
        case platform::FileKind::socket:
            return "ein Socket";
        // The constructor asks only about kinds other than regular, so regular is listed just to
        // keep the switch complete without a default.
        case platform::FileKind::regular:
        case platform::FileKind::other:
            break;
    }
    return "keine Datei, die sich lesen lässt";
}

}  // namespace

std::string placeOf(const std::string& name, const std::filesystem::path& directory) {
    return printable(name) + " im Verzeichnis " + printable(directory.string());
}

DataFile::DataFile(const std::filesystem::path& directory, const std::string& name)
    : name_(placeOf(name, directory)) {
    const std::filesystem::path path = directory / name;
    // The failure is kept, not thrown yet: the kind, where known, gives the more telling message
    // and is judged first.
    const std::optional<std::string> failure = file_.open(path.string());
    // A socket cannot be opened at all; say what it is.
    if (file_.kind() && *file_.kind() != platform::FileKind::regular) {
        throw FileError("FEHLER: " + name_ + " ist keine gewöhnliche Datei, sondern " +
                        kindOf(*file_.kind()) + ".");
    }
    if (failure) {
        throw FileError("FEHLER: Öffnen von " + name_ + " fehlgeschlagen: " + *failure + ".");
    }
}

// A count below the span's size is no error here; FileCheck::testPiece compares the two to notice
// a file that shrank.
std::size_t DataFile::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
    const platform::ReadResult result = file_.readAt(offset, into);
    if (!result.failure.empty()) {
        throw FileError("FEHLER: Lesen von " + name_ + " fehlgeschlagen: " + result.failure + ".");
    }
    return result.bytes;
}

}  // namespace verify
