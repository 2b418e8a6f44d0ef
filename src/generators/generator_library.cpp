/*
 * Turns a shared library of the user's into a generator that the programs can run, or refuses it
 * with one German line. GeneratorLibrary::load hashes the file's bytes, fetches the description
 * through the entry function, checks it, builds the GeneratorLibrary and tries it on a few values;
 * each stage relies on what the stages before it established. A GeneratorInstance owns one
 * generator made by the library and calls the library's functions through the description that the
 * GeneratorLibrary keeps. It holds no more than a pointer to that object, which must therefore
 * outlive it.
 */
#include "generators/generator_library.h"

#include <tarvix/generator.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "generators/catalogue.h"
#include "generators/sha256.h"
#include "platform/utf8.h"

namespace generators {
namespace {

// The refusal in plainName spells this limit out as "1 bis 32 Zeichen", so the two change
// together.
constexpr std::size_t longestName = 32;

// Names that Windows gives its devices in every directory: "con.dat" would be the console.
constexpr std::array<std::string_view, 6> deviceNames = {"con", "prn", "aux", "nul", "com", "lpt"};

// Text of the library's or the loader's making, for a line: valid UTF-8, every control
// character a "?", so that it cannot end or rewrite the line.
std::string readable(std::string_view text) {
    std::string shown = platform::validUtf8(text);
    // Replacing single bytes cannot damage the UTF-8 made above: the bytes of a multi-byte
    // character are all 0x80 or higher.
    std::ranges::replace_if(
        shown, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return shown;
}

// `reason` is a clause without its full stop, which is added here. The callers count on this not
// returning: they use a pointer right after refusing a null one.
[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw LibraryRefused("FEHLER: Die Bibliothek " + path +
                         " ist kein Generator für tarvix: " + reason + ".");
}

bool isPlainNameCharacter(char c) {
    // The cast keeps a char beyond ASCII from reaching isalnum as a negative number, for which its
    // behaviour is undefined.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool isDeviceName(std::string_view name) {
    return std::ranges::any_of(deviceNames, [&](std::string_view device) {
        // "com" and "lpt" are device names only with one digit behind them: "COM1" is refused,
        // while "com" and "com10" pass. The other four must match as a whole, so "console" passes.
        const bool numbered = device == "com" || device == "lpt";
        return numbered ? name.size() == 4 && sameNameInAnyCase(name.substr(0, 3), device) &&
                              std::isdigit(static_cast<unsigned char>(name[3]))
                        : sameNameInAnyCase(name, device);
    });
}

// The generator's name, read no further than a plain name reaches, once it is one that can be a
// run's label and, with ".dat", a file of its own in the call's directory on every system.
std::string plainName(const std::string& path, const char* given) {
    if (given == nullptr) {
        refuse(path, "ihr Generator hat keinen Namen");
    }
    // One character more than allowed is enough to tell a name that is too long, and a text
    // without a terminating zero is not read beyond that. Of a name of 40 characters the view
    // holds 33, and the refusal shows 32 and "...".
    const std::string_view name(given, strnlen(given, longestName + 1));
    const std::string shown =
        "\"" + readable(name.substr(0, longestName)) + (name.size() > longestName ? "...\"" : "\"");
    // Emptiness comes first because name[0] needs a character to look at.
    if (name.empty() || name.size() > longestName ||
        !std::isalnum(static_cast<unsigned char>(name[0])) ||
        !std::ranges::all_of(name, isPlainNameCharacter)) {
        refuse(path, "ihr Generator heißt " + shown +
                         ", das ist kein einfacher Name (1 bis 32 Zeichen aus a-z, A-Z, 0-9, _ "
                         "und -, vorn ein Buchstabe oder eine Ziffer)");
    }
    if (isDeviceName(name)) {
        refuse(path, "ihr Generator heißt " + shown + " wie ein Gerät von Windows");
    }
    const std::string fileName = std::string(name) + ".dat";
    // The walk includes runs that this build lacks, so their names stay taken too. The dummy run
    // has an empty file name, which equals no name ending in ".dat"; the comparison of the names
    // catches it.
    for (const CatalogueEntry& run : catalogue) {
        if (sameNameInAnyCase(name, run.name) || sameNameInAnyCase(fileName, run.fileName)) {
            refuse(path, "ihr Generator heißt " + shown + " wie der Lauf " + std::string(run.name) +
                             " von tarvix");
        }
    }
    return std::string(name);
}

// Only whole bytes pass, so that the constructor's division by 8 is exact.
bool keptWidth(std::uint32_t bits) {
    return bits == 8 || bits == 16 || bits == 32 || bits == 64;
}

// What a description lacks or says that no generator can be; empty when it is one.
std::string faultOf(const tarvix_generator_description& description) {
    if (!keptWidth(description.value_bits)) {
        return "ihre Werte haben " + std::to_string(description.value_bits) +
               " Bit, tarvix hält Werte von 8, 16, 32 oder 64 Bit";
    }
    // Reduced to whether they are given, functions of different types fit one loop.
    const std::pair<const char*, bool> functions[] = {{"create", description.create != nullptr},
                                                      {"destroy", description.destroy != nullptr},
                                                      {"fill", description.fill != nullptr}};
    for (const auto& [name, given] : functions) {
        if (!given) {
            return std::string("ihre Beschreibung nennt keine Funktion ") + name;
        }
    }
    // With only one of the two functions given, both flags are false, so such a description is
    // refused whether it names a state or not.
    const bool stateFunctions =
        description.get_state != nullptr && description.set_state != nullptr;
    const bool noStateFunction =
        description.get_state == nullptr && description.set_state == nullptr;
    // The limit also bounds the vector that stateWords later allocates from this number.
    if (description.state_words > TARVIX_GENERATOR_MOST_STATE_WORDS) {
        return "ihr Zustand hat " + std::to_string(description.state_words) +
               " Wörter, tarvix zeichnet bis zu " +
               std::to_string(TARVIX_GENERATOR_MOST_STATE_WORDS) + " auf";
    }
    if (description.state_words > 0 && !stateFunctions) {
        return "ihr Zustand hat " + std::to_string(description.state_words) +
               " Wörter, aber ihre Beschreibung nennt get_state und set_state nicht beide";
    }
    if (description.state_words == 0 && !noStateFunction) {
        return "ihre Beschreibung nennt get_state oder set_state für einen Zustand von 0 Wörtern";
    }
    return {};
}

// The generator tried on a few values, as the programs will use it: what it does wrong, empty
// when it passes.
class Trial {
  public:
    explicit Trial(const GeneratorLibrary& library)
        : library_(library), valueBytes_(library.entry().valueBytes) {}

    // Checks in an order where each step needs the one before: the first generator fills, a second
    // takes over its recorded state and must repeat those values, then both go on in different
    // pieces and must still agree.
    std::string fault() {
        auto first = GeneratorInstance::make(library_, firstSeed);
        if (!first) {
            return "create gibt keinen Generator";
        }
        std::optional<std::vector<std::uint64_t>> state;
        if (library_.entry().recordsItsState()) {
            // Recorded before the first fill, since the second generator has to repeat the values
            // that follow this state.
            state = first->stateWords();
            if (!state) {
                return "get_state meldet einen Fehler";
            }
        }
        const Values made = filled(*first, {values});
        if (!made.fault.empty()) {
            return made.fault;
        }
        // The comparisons below need a second generator at the same place of the stream, and only
        // a recorded state puts it there.
        if (!state) {
            return {};
        }
        // Another seed, so that a set_state that accepts the words and changes nothing shows up as
        // a different stream.
        auto second = GeneratorInstance::make(library_, secondSeed);
        if (!second) {
            return "create gibt keinen Generator";
        }
        if (!second->restoreStateWords(*state)) {
            return "set_state nimmt den Zustand nicht an, den get_state gab";
        }
        const Values again = filled(*second, {values});
        if (!again.fault.empty()) {
            return again.fault;
        }
        if (again.bytes != made.bytes) {
            return "nach set_state setzt ihr Generator den Strom nicht dort fort, wo get_state "
                   "ihn aufzeichnete";
        }
        // Both generators have now delivered 256 values since the recorded state, so the next 256
        // must agree: one takes them at once, the other as 1 and 255.
        const Values whole = filled(*first, {values});
        const Values pieces = filled(*second, {1, values - 1});
        if (!whole.fault.empty() || !pieces.fault.empty()) {
            return !whole.fault.empty() ? whole.fault : pieces.fault;
        }
        if (whole.bytes != pieces.bytes) {
            return "fill gibt andere Werte, je nachdem wie viele es auf einmal füllt";
        }
        return {};
    }

  private:
    static constexpr std::size_t values = 256;
    static constexpr std::uint64_t firstSeed = 0x9E3779B97F4A7C15;
    static constexpr std::uint64_t secondSeed = 0x2545F4914F6CDD1D;
    // What fill left beyond the values asked for, and in them before it wrote them.
    static constexpr std::uint8_t untouched = 0xA5;

    // When `fault` is set, `bytes` may hold only part of the values, so the callers look at
    // `fault` first.
    struct Values {
        std::vector<std::uint8_t> bytes;
        std::string fault;
    };

    // The next values, filled in pieces of the counts given, into memory marked before and
    // checked after each fill beyond the values asked for.
    Values filled(GeneratorInstance& generator, std::initializer_list<std::size_t> counts) const {
        Values result;
        for (const std::size_t count : counts) {
            // For 255 values of 8 bytes this is 2040; the memory then has 4080 bytes in 510 words,
            // the second half being the guard.
            const std::size_t bytes = count * valueBytes_;
            // Aligned for the widest values; a guard of as many bytes behind them.
            std::vector<std::uint64_t> memory((2 * bytes + 7) / 8);
            auto* marked = reinterpret_cast<std::uint8_t*>(memory.data());
            std::memset(marked, untouched, 2 * bytes);
            if (!generator.fill(marked, count)) {
                result.fault = "fill meldet einen Fehler";
                return result;
            }
            if (std::any_of(marked + bytes, marked + 2 * bytes,
                            [](std::uint8_t byte) { return byte != untouched; })) {
                result.fault = "fill schreibt über die verlangten Werte hinaus";
                return result;
            }
            result.bytes.insert(result.bytes.end(), marked, marked + bytes);
        }
        // Tested over all pieces together, not per fill: a single 8-bit value may rightly be 0xA5,
        // but 256 values in a row hardly can.
        if (std::ranges::all_of(result.bytes,
                                [](std::uint8_t byte) { return byte == untouched; })) {
            result.fault = "fill schreibt keinen der verlangten Werte";
        }
        return result;
    }

    const GeneratorLibrary& library_;
    std::size_t valueBytes_;
};

}  // namespace

std::unique_ptr<const GeneratorLibrary> GeneratorLibrary::load(const std::string& path,
                                                               const HashCheck& check) {
    // The digest covers the bytes that the first callback received by the time the second one
    // runs. The second leaves it in `sha256` for the constructor, and `check` sees it first if one
    // is given.
    Sha256 hash;
    std::string sha256;
    auto loaded = platform::SharedLibrary::load(
        path, [&hash](std::span<const std::uint8_t> bytes) { hash.add(bytes); },
        [&] {
            sha256 = hexDigest(hash.finish());
            if (check) {
                check(sha256);
            }
        });
    if (const auto* reason = std::get_if<std::string>(&loaded)) {
        throw LibraryRefused("FEHLER: Die Bibliothek " + path +
                             " lässt sich nicht laden: " + readable(*reason) + ".");
    }
    // Until the constructor takes it over, this pointer owns the library, so a refusal on the way
    // releases it.
    auto library = std::move(std::get<std::unique_ptr<platform::SharedLibrary>>(loaded));
    const auto entry = reinterpret_cast<tarvix_generator_entry_function>(
        library->function(TARVIX_GENERATOR_ENTRY_NAME));
    if (entry == nullptr) {
        refuse(path, "ihr fehlt die Funktion " TARVIX_GENERATOR_ENTRY_NAME);
    }
    const tarvix_generator_description* description = entry();
    if (description == nullptr) {
        refuse(path, TARVIX_GENERATOR_ENTRY_NAME " gibt keine Beschreibung");
    }
    // The version decides whether the rest of the description can be read as this build knows it,
    // so no other field is touched before.
    if (description->interface_version != TARVIX_GENERATOR_INTERFACE_VERSION) {
        refuse(path, "sie ist für die Schnittstelle " +
                         std::to_string(description->interface_version) +
                         " geschrieben, dieses tarvix kennt die Schnittstelle " +
                         std::to_string(TARVIX_GENERATOR_INTERFACE_VERSION));
    }
    if (const std::string fault = faultOf(*description); !fault.empty()) {
        refuse(path, fault);
    }
    // The constructor checks the name and throws for one that does not do, before any generator is
    // created.
    std::unique_ptr<const GeneratorLibrary> checked(
        new GeneratorLibrary(path, sha256, std::move(library), *description));
    // The trial needs the finished object, because its instances work through the entry and the
    // description kept there. They are destroyed before fault returns, and so before `checked` can
    // go.
    if (const std::string fault = Trial(*checked).fault(); !fault.empty()) {
        refuse(path, fault);
    }
    return checked;
}

// Members are initialised in the order of their declaration, whatever this list says: path_ must
// be declared before name_, and name_ before fileName_, as each is built from the one before.
GeneratorLibrary::GeneratorLibrary(std::string path, std::string sha256,
                                   std::unique_ptr<platform::SharedLibrary> library,
                                   const tarvix_generator_description& description)
    : path_(std::move(path)),
      sha256_(std::move(sha256)),
      library_(std::move(library)),
      description_(description),
      name_(plainName(path_, description.name)),
      fileName_(name_ + ".dat") {
    // The entry's views point into this object's own strings, and its `library` at the object
    // itself, so a copied or moved object would carry an entry that refers to the old one.
    entry_.name = name_;
    entry_.label = name_;
    entry_.fileName = fileName_;
    entry_.valueBytes = description.value_bits / 8;
    entry_.recordedStateWords = description.state_words;
    entry_.library = this;
}

GeneratorLibrary::~GeneratorLibrary() = default;

std::string GeneratorLibrary::generatorDescription() const {
    return "Der Generator " + name_ + " der Bibliothek " + path_;
}

std::optional<GeneratorInstance> GeneratorInstance::make(const GeneratorLibrary& library,
                                                         std::uint64_t seed) {
    void* generator = library.description_.create(seed);
    if (generator == nullptr) {
        return std::nullopt;
    }
    return GeneratorInstance(library, generator);
}

// The source is left without a generator, so its destructor destroys nothing; until it is assigned
// to, it must not be used otherwise.
GeneratorInstance::GeneratorInstance(GeneratorInstance&& other) noexcept
    : library_(other.library_), generator_(std::exchange(other.generator_, nullptr)) {}

GeneratorInstance& GeneratorInstance::operator=(GeneratorInstance&& other) noexcept {
    // The library goes along with its generator, so each is destroyed by the library that made it.
    // The target's former generator lives on in `other` until that is destroyed.
    std::swap(library_, other.library_);
    std::swap(generator_, other.generator_);
    return *this;
}

GeneratorInstance::~GeneratorInstance() {
    if (generator_ != nullptr) {
        library_->description_.destroy(generator_);
    }
}

// `count` is in values, not bytes, so `values` needs room for count times the entry's valueBytes.
// The library's functions report success as 0.
bool GeneratorInstance::fill(void* values, std::size_t count) {
    return library_->description_.fill(generator_, values, count) == 0;
}

// Empty both for a generator without a recorded state and for a get_state that failed; the trial
// tells them apart by asking the entry first.
std::optional<std::vector<std::uint64_t>> GeneratorInstance::stateWords() const {
    const tarvix_generator_description& description = library_->description_;
    if (description.state_words == 0) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> words(description.state_words);
    if (description.get_state(generator_, words.data()) != 0) {
        return std::nullopt;
    }
    return words;
}

bool GeneratorInstance::restoreStateWords(std::span<const std::uint64_t> words) {
    const tarvix_generator_description& description = library_->description_;
    // The test for more than 0 words matters for an empty span: its size would match a generator
    // without state, whose set_state is null. A wrong number of words is refused before set_state
    // could read past them.
    return description.state_words > 0 && words.size() == description.state_words &&
           description.set_state(generator_, words.data()) == 0;
}

}  // namespace generators
