/*
 * Turns arbitrary bytes into a command line and runs the option scanner over it, describing the
 * first broken rule as text. Decoding reads a kind byte per word and hands the following bytes to
 * the builder for that kind. The check copies the words into an argument vector with buffers of
 * its own, redirects the stdio error stream to memory and calls the scanner until it reports the
 * end. After each call it compares the result with the option tables, then the message, the
 * argument and the index; the vector itself is examined after the last call. An empty string means
 * that nothing was broken. The environment variable and the error stream belong to the whole
 * process, so two checks must not run at once.
 */
#include "option_parser_invariants.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string_view>

#include "tarvix/command_line/option_parser.h"

namespace parserfuzz {
namespace {

// Reads the input from front to back without owning it, so the bytes must outlive the reader. The
// position stops at the size, and reading on is harmless.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return position_ >= size_; }
    // 0 once the bytes are used up, so that every word stays well-formed.
    std::uint8_t next() { return atEnd() ? 0 : data_[position_++]; }

    // Takes one byte; with the input used up it returns the first choice. N must not be zero.
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& choices) {
        return choices[next() % N];
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Bounds the work per input: a fixed or number word costs a single byte, so the word count could
// otherwise grow with the input's length.
constexpr std::size_t maxWords = 256;

const std::array<const char*, 3> dashes{"", "-", "--"};

// The ending 0 byte is consumed but not stored. No word may contain one, because the argument
// vector is later compared as C strings.
std::string textWord(ByteReader& bytes) {
    std::string word;
    while (!bytes.atEnd()) {
        const std::uint8_t byte = bytes.next();
        if (byte == 0) {
            break;
        }
        word += static_cast<char>(byte);
    }
    return word;
}

// The length is 1 to 8 characters after the dash. Kind byte 21 gives parameter 2 and so three
// characters; those drawn past the input's end are 'v'.
std::string clusterWord(ByteReader& bytes, unsigned parameter) {
    constexpr std::string_view characters = "vh?nti:xV-=%";
    std::string word = "-";
    for (unsigned i = 0; i < parameter % 8 + 1; ++i) {
        word += characters[bytes.next() % characters.size()];
    }
    return word;
}

std::string longOptionWord(ByteReader& bytes, unsigned parameter) {
    const std::string_view name =
        tarvix::longOptions[bytes.next() % tarvix::longOptions.size()].name;
    std::string word = "--";
    // The added 1 makes the complete name reachable beside the empty prefix: for a name of 7
    // characters, byte 7 keeps all of it and byte 8 wraps to nothing.
    word += name.substr(0, bytes.next() % (name.size() + 1));
    const std::array<const char*, 3> endings{"", "=", "=8"};
    word += endings[parameter % endings.size()];
    return word;
}

std::string fixedWord(unsigned parameter) {
    const std::array<const char*, 7> words{"--", "-", "", "=", "--=", "-=", "---"};
    return words[parameter % words.size()];
}

std::string longWord(ByteReader& bytes, unsigned parameter) {
    // The hexadecimal escape ends before the 't', which is no hexadecimal digit, so there are
    // seven fillers.
    constexpr std::string_view fillers = "xv-=%\xE4t";
    std::string word = dashes[parameter % dashes.size()];
    // From 128 characters up to 128 + 16 * 255 = 4208, longer than a message may be.
    const std::size_t length = 128 + 16 * std::size_t{bytes.next()};
    word.append(length, fillers[bytes.next() % fillers.size()]);
    return word;
}

// If the parser ever used a word as a printf format, these directives would read arguments that
// nobody passed or write enormous padding, instead of appearing literally.
std::string percentWord(ByteReader& bytes, unsigned parameter) {
    const std::array<const char*, 3> prefixes{"-", "--", "--threads="};
    const std::array<const char*, 9> directives{"%s", "%n", "%d",          "%%", "%.*s",
                                                "%c", "%p", "%999999999s", "%"};
    std::string word = prefixes[parameter % prefixes.size()];
    const unsigned count = bytes.next() % 8 + 1;
    for (unsigned i = 0; i < count; ++i) {
        word += bytes.pick(directives);
    }
    return word;
}

std::string highBytesWord(ByteReader& bytes, unsigned parameter) {
    std::string word = dashes[parameter % dashes.size()];
    const unsigned count = bytes.next() % 32 + 1;
    for (unsigned i = 0; i < count; ++i) {
        // Setting the top bit keeps the byte within 0x80 to 0xFF, so it is never a terminator and
        // is negative where char is signed.
        word += static_cast<char>(0x80 | bytes.next());
    }
    return word;
}

// Takes no further bytes. 2147483648 is one more than a signed 32-bit integer holds, and the last
// entry exceeds 64 bits as well.
std::string numberWord(unsigned parameter) {
    const std::array<const char*, 9> words{
        "0", "8", "-3", "abc", "2147483648", " 5", "+7", "-0x10", "99999999999999999999"};
    return words[parameter % words.size()];
}

// The kind byte's last decimal digit selects the builder and the rest, 0 to 25, is its parameter:
// 47 is kind 7 with parameter 4, the word "2147483648".
std::string nextWord(ByteReader& bytes, const std::vector<std::string>& wordsSoFar) {
    const std::uint8_t kindByte = bytes.next();
    const unsigned parameter = kindByte / 10;
    switch (kindByte % 10) {
        case 1:
            return clusterWord(bytes, parameter);
        case 2:
            return longOptionWord(bytes, parameter);
        case 3:
            return fixedWord(parameter);
        case 4:
            return longWord(bytes, parameter);
        case 5:
            return percentWord(bytes, parameter);
        case 6:
            return highBytesWord(bytes, parameter);
        case 7:
            return numberWord(parameter);
        case 8:
            // The first word has no predecessor to repeat, and back() on an empty vector is
            // undefined, hence the fixed "-v".
            return wordsSoFar.empty() ? std::string("-v") : wordsSoFar.back();
        default:
            return textWord(bytes);
    }
}

// The words in buffers of their exact size, so that the address sanitizer sees every read
// beyond a word's end, and the vector with its null entry, as a program receives them.
class ArgumentVector {
  public:
    explicit ArgumentVector(const std::vector<std::string>& words) {
        texts_.push_back("tarvix");
        texts_.insert(texts_.end(), words.begin(), words.end());
        argc_ = static_cast<std::int32_t>(texts_.size());
        vector_ = std::make_unique<char*[]>(texts_.size() + 1);
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            buffers_.push_back(std::make_unique<char[]>(texts_[i].size() + 1));
            std::memcpy(buffers_[i].get(), texts_[i].c_str(), texts_[i].size() + 1);
            vector_[i] = buffers_[i].get();
        }
        vector_[texts_.size()] = nullptr;
    }

    std::int32_t argc() const { return argc_; }
    char** argv() { return vector_.get(); }

    // Starts at 1 to leave out the program name, which the scanner does not take options from.
    // Terminators are not counted.
    std::size_t characterCount() const {
        std::size_t count = 0;
        for (std::size_t i = 1; i < texts_.size(); ++i) {
            count += texts_[i].size();
        }
        return count;
    }

    // Whether `p` points into one of the words, its terminator included.
    bool pointsIntoAWord(const char* p) const {
        // The built-in comparison of pointers into different arrays is unspecified; the library's
        // function object guarantees a total order.
        const std::less_equal<const char*> notAfter;
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            const char* begin = buffers_[i].get();
            // The terminator's address counts as inside because an empty argument, as after
            // "--threads=", points there.
            if (notAfter(begin, p) && notAfter(p, begin + texts_[i].size())) {
                return true;
            }
        }
        return false;
    }

    // Empty when the vector still holds every word's buffer exactly once, the program name first
    // and the null entry last, and no text has changed.
    std::string damage() const {
        if (vector_[0] != buffers_[0].get()) {
            return "the program name moved";
        }
        if (vector_[texts_.size()] != nullptr) {
            return "the null entry after the words is gone";
        }
        // The scanner may reorder the words, so the addresses are compared sorted. Each buffer has
        // at least its terminator and thus an address of its own; a pointer lost or present twice
        // makes the lists differ.
        std::vector<const char*> given;
        std::vector<const char*> now;
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            given.push_back(buffers_[i].get());
            now.push_back(vector_[i]);
        }
        std::sort(given.begin(), given.end(), std::less<>());
        std::sort(now.begin(), now.end(), std::less<>());
        if (given != now) {
            return "the vector is no longer a permutation of the words";
        }
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            // The buffers keep the original order whatever happened to the vector, so the reported
            // number is the word's original position, with 0 for the program name.
            if (texts_[i] != buffers_[i].get()) {
                return "the text of word " + std::to_string(i) + " changed";
            }
        }
        return "";
    }

  private:
    std::vector<std::string> texts_;
    // These own the characters, while vector_ only borrows their addresses. Reordering or
    // overwriting its entries therefore never affects what is freed.
    std::vector<std::unique_ptr<char[]>> buffers_;
    std::unique_ptr<char*[]> vector_;
    std::int32_t argc_ = 0;
};

// Points the stdio error stream at memory while it lives; the file descriptor stays where it
// is, so that the sanitizers' and libFuzzer's own reports still reach the terminal.
class ErrorStreamCapture {
  public:
    ErrorStreamCapture() : saved_(stderr), stream_(open_memstream(&buffer_, &size_)) {
        if (stream_ != nullptr) {
            stderr = stream_;
        }
    }
    // The stream is put back before the close, so that stderr never names a closed one. The buffer
    // is freed last, since closing still updates it, and freeing null after a failed open does
    // nothing.
    ~ErrorStreamCapture() {
        stderr = saved_;
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
        std::free(buffer_);
    }
    // A copy would close the same stream and free the same buffer a second time.
    ErrorStreamCapture(const ErrorStreamCapture&) = delete;
    ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;

    bool works() const { return stream_ != nullptr; }

    // What was written since the last call.
    std::string takeNewText() {
        // A memory stream brings buffer_ and size_ up to date only on a flush or close. Growth may
        // also move the buffer, which is why the place reached is kept as an offset and not as a
        // pointer.
        std::fflush(stream_);
        if (size_ == taken_) {
            return {};
        }
        std::string text(buffer_ + taken_, size_ - taken_);
        taken_ = size_;
        return text;
    }

  private:
    std::FILE* saved_;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    // Must stay declared after buffer_ and size_: members are initialized in this order, and their
    // initializers would otherwise run after open_memstream had received their addresses.
    std::FILE* stream_;
    std::size_t taken_ = 0;
};

// The results the tables allow: every option character, every long entry's code, '?' and the end.
bool isAllowedResult(std::int32_t result) {
    if (result == tarvix::noMoreOptions || result == tarvix::optionError) {
        return true;
    }
    // The range is checked before the cast, which could otherwise narrow 374 to 118, the character
    // 'v'. A ':' in the table marks an argument and is no option itself.
    if (result > 0 && result < 256 && result != ':' &&
        tarvix::shortOptions.find(static_cast<char>(result)) != std::string_view::npos) {
        return true;
    }
    return std::any_of(tarvix::longOptions.begin(), tarvix::longOptions.end(),
                       [result](const tarvix::LongOption& entry) { return entry.value == result; });
}

// Whether the option with this result takes an argument: a character followed by ':' in the
// short options, or a long entry that requires one.
bool carriesArgument(std::int32_t result) {
    if (result > 0 && result < 256 && result != ':') {
        const auto at = tarvix::shortOptions.find(static_cast<char>(result));
        // A character found here is decided by the short options alone; the long entries count
        // only for other codes.
        if (at != std::string_view::npos) {
            return at + 1 < tarvix::shortOptions.size() && tarvix::shortOptions[at + 1] == ':';
        }
    }
    return std::any_of(tarvix::longOptions.begin(), tarvix::longOptions.end(),
                       [result](const tarvix::LongOption& entry) {
                           return entry.value == result &&
                                  entry.argumentKind == tarvix::requiredArgument;
                       });
}

// Silence is accepted for every result, '?' included; only text that was written is judged.
std::string messageViolation(std::int32_t result, const std::string& written) {
    if (written.empty()) {
        return "";
    }
    if (result != tarvix::optionError) {
        return "a message beside a result other than '?'";
    }
    constexpr std::size_t maxMessage = 127;
    // The limit leaves out the line end: 128 bytes including it pass, 129 are reported as 128
    // characters.
    if (written.size() > maxMessage + 1) {
        return "a message of " + std::to_string(written.size() - 1) + " characters";
    }
    if (written.back() != '\n') {
        return "a message without its line end";
    }
    const std::array<std::string_view, 4> starts{"unknown option -- ", "ambiguous option -- ",
                                                 "option doesn't take an argument -- ",
                                                 "option requires an argument -- "};
    for (const std::string_view start : starts) {
        if (written.starts_with(start)) {
            return "";
        }
    }
    return "a message of no known kind";
}

std::string describeCall(std::size_t call, std::int32_t result, std::int32_t optionIndex) {
    std::ostringstream text;
    text << "call " << call + 1 << " (result " << result << ", optionIndex " << optionIndex
         << "): ";
    return text.str();
}

}  // namespace

// Bytes 01 0B give the variable present and one word: 11 is kind 1 with parameter 1, a cluster of
// two characters, both 'v' as the input has ended, so "-vv". Empty input gives no words.
CommandLine decodeCommandLine(const std::uint8_t* data, std::size_t size) {
    ByteReader bytes(data, size);
    CommandLine commandLine;
    commandLine.posixlyCorrect = (bytes.next() & 1) != 0;
    // Each round consumes at least the kind byte, so the loop ends.
    while (!bytes.atEnd() && commandLine.words.size() < maxWords) {
        commandLine.words.push_back(nextWord(bytes, commandLine.words));
    }
    return commandLine;
}

std::string findInvariantViolation(const CommandLine& commandLine) {
    // Done before the scanner is constructed, so that it sees the setting whenever it looks. Both
    // branches act, because an earlier run may have left the variable either way.
    if (commandLine.posixlyCorrect) {
        setenv("POSIXLY_CORRECT", "1", 1);
    } else {
        unsetenv("POSIXLY_CORRECT");
    }
    // Declared before the scanner, and so destroyed after it: optionArgument points into these
    // buffers.
    ArgumentVector vector(commandLine.words);
    tarvix::OptionScanner scanner;
    ErrorStreamCapture errors;
    if (!errors.works()) {
        return "the error stream could not be captured";
    }

    // Every call but the last takes at least one character of the words: a cluster's character
    // or a whole word.
    const std::size_t callLimit = vector.characterCount() + 1;
    for (std::size_t call = 0; call < callLimit; ++call) {
        const std::int32_t result = scanner.nextOption(vector.argc(), vector.argv(), nullptr);
        // Built only for a report: the fuzzer makes millions of calls.
        const auto problemAt = [&](const std::string& problem) {
            return describeCall(call, result, scanner.optionIndex) + problem;
        };
        // Comes first, since the argument check below relies on the tables knowing the result.
        if (!isAllowedResult(result)) {
            return problemAt("a result the parser may not return");
        }
        // The text is taken after each call, so that a message is held against the result it came
        // with.
        if (const std::string problem = messageViolation(result, errors.takeNewText());
            !problem.empty()) {
            return problemAt(problem);
        }
        if (carriesArgument(result) != (scanner.optionArgument != nullptr)) {
            return problemAt(scanner.optionArgument != nullptr ? "an argument where none belongs"
                                                               : "no argument where one belongs");
        }
        if (scanner.optionArgument != nullptr && !vector.pointsIntoAWord(scanner.optionArgument)) {
            return problemAt("an argument outside the words");
        }
        // Index 0 is the program name. argc itself is allowed: it is the null entry's place,
        // reached once all words are consumed.
        if (scanner.optionIndex < 1 || scanner.optionIndex > vector.argc()) {
            return problemAt("optionIndex outside 1.." + std::to_string(vector.argc()));
        }
        if (result == tarvix::noMoreOptions) {
            const std::string damage = vector.damage();
            return damage.empty() ? "" : problemAt(damage);
        }
    }
    // Reached only if the scanner used up its calls without reporting the end, so a parser that
    // stands still becomes a finding instead of a hang.
    return "no end after " + std::to_string(callLimit) + " calls";
}

}  // namespace parserfuzz
