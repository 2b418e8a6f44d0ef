// A generator of the user's own: a shared library that holds one, as the public header
// include/tarvix/generator.h describes it, loaded from the file that a program's --library names.
//
// A library is taken only whole: loaded, its description checked and its generator tried on a
// few values before any program uses it, so that one that is not a generator for tarvix is
// refused with its reason before anything else happens, and a generator that breaks the
// contract in a way a test of a few values shows (writing beyond its values, a state it cannot
// take back, values that depend on how many are asked for at once) never gives a figure or a
// file. The file's SHA-256 is taken from the bytes that were loaded: a result file names the
// library by it, and tarvix-verify knows a library again only by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/catalogue_entry.h"
#include "platform/shared_library.h"

struct tarvix_generator_description;

namespace generators {

// A file that holds no generator for tarvix; what() is the one German line that says why.
class LibraryRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class GeneratorLibrary {
  public:
    // Takes the SHA-256 of the file's bytes, in lower-case hexadecimal, before anything of it is
    // loaded, and throws LibraryRefused for a file that may not be loaded.
    using HashCheck = std::function<void(const std::string& sha256)>;

    // The library of the file `path`, as the user gave it, checked and tried; with `check`, only
    // once its hash passed. Throws LibraryRefused.
    static std::unique_ptr<const GeneratorLibrary> load(const std::string& path,
                                                        const HashCheck& check = {});

    GeneratorLibrary(const GeneratorLibrary&) = delete;
    GeneratorLibrary& operator=(const GeneratorLibrary&) = delete;
    ~GeneratorLibrary();

    // The path as it was given.
    const std::string& path() const { return path_; }
    // The SHA-256 of the file, in lower-case hexadecimal.
    const std::string& sha256() const { return sha256_; }
    // Its generator's entry: the name as run name and label, "<name>.dat" as its file, the width
    // of its values and the words of its recorded state, and this library.
    const CatalogueEntry& entry() const { return entry_; }
    // "Der Generator xorshift32 der Bibliothek ./libxorshift32.so", as a line names it.
    std::string generatorDescription() const;

  private:
    friend class GeneratorInstance;

    GeneratorLibrary(std::string path, std::string sha256,
                     std::unique_ptr<platform::SharedLibrary> library,
                     const tarvix_generator_description& description);

    std::string path_;
    std::string sha256_;
    std::unique_ptr<platform::SharedLibrary> library_;
    const tarvix_generator_description& description_;
    std::string name_;
    std::string fileName_;
    CatalogueEntry entry_;
};

// One generator that a library made: a worker's own, used by one thread at a time. Its results
// are the library's answers as they are; generators::LoadedGenerator turns them into a
// generator of the program.
class GeneratorInstance {
  public:
    // A generator seeded from `seed`; none when the library cannot make one.
    static std::optional<GeneratorInstance> make(const GeneratorLibrary& library,
                                                 std::uint64_t seed);

    GeneratorInstance(GeneratorInstance&& other) noexcept;
    GeneratorInstance& operator=(GeneratorInstance&& other) noexcept;
    GeneratorInstance(const GeneratorInstance&) = delete;
    GeneratorInstance& operator=(const GeneratorInstance&) = delete;
    ~GeneratorInstance();

    // Stores the next `count` values (at least 1) at `values`; false when the library says
    // that it could not.
    [[nodiscard]] bool fill(void* values, std::size_t count);
    // The words of its state; none when the library records none or could not give them.
    std::optional<std::vector<std::uint64_t>> stateWords() const;
    // Gives it the state of `words`; false, nothing changed, for words of another count and
    // those that the library refuses.
    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words);

  private:
    GeneratorInstance(const GeneratorLibrary& library, void* generator)
        : library_(&library), generator_(generator) {}

    const GeneratorLibrary* library_;
    void* generator_;
};

}  // namespace generators
