/*
 * Models a JSON document as a tree of values, reads such a tree from text and writes it back. The
 * reader descends recursively with one cursor shared by its methods, and builds each value from
 * the inside out through the same factories that callers use. Numbers are kept as text and
 * converted only when asked for, so reading one rounds nothing. Asking a value for a kind it does
 * not have gives an empty optional or a null pointer, whereas malformed text ends the reading with
 * a thrown ParseError that carries the byte offset.
 */
#include "tarvix-verify/json_value.h"

#include "platform/utf8.h"
#include "tarvix/common/json_strings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace verify::json {

Value Value::boolean(bool truth) {
    Value value;
    value.kind_ = Kind::boolean;
    value.truth_ = truth;
    return value;
}

// Takes the text unchecked: it must already be a JSON number, as the reader's number() ensures for
// what it passes.
Value Value::number(std::string text) {
    Value value;
    value.kind_ = Kind::number;
    value.text_ = std::move(text);
    return value;
}

Value Value::number(std::uint64_t number) {
    return Value::number(std::to_string(number));
}

Value Value::number(double number) {
    // JSON has no spelling for infinities and NaN, so they become the null value, for which
    // asDouble gives nullopt.
    if (!std::isfinite(number)) {
        return Value();
    }
    return Value::number(tarvix::jsonNumber(number));
}

Value Value::string(std::string text) {
    Value value;
    value.kind_ = Kind::string;
    value.text_ = std::move(text);
    return value;
}

Value Value::array(std::vector<Value> elements) {
    Value value;
    value.kind_ = Kind::array;
    value.elements_ = std::move(elements);
    return value;
}

Value Value::object(std::vector<std::pair<std::string, Value>> members) {
    Value value;
    value.kind_ = Kind::object;
    value.members_ = std::move(members);
    return value;
}

std::optional<bool> Value::asBoolean() const {
    return kind_ == Kind::boolean ? std::optional<bool>(truth_) : std::nullopt;
}

// Goes by the spelling, not the amount: "-1", "1.0" and "1e3" all give nullopt because of a
// character that is no digit. 18446744073709551616, one above the largest 64-bit number, passes
// that check and is turned away by from_chars as out of range.
std::optional<std::uint64_t> Value::asUnsigned() const {
    if (kind_ != Kind::number || text_.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), number);
    if (error != std::errc() || end != text_.data() + text_.size()) {
        return std::nullopt;
    }
    return number;
}

// A number too large for a double, such as 1e999, comes back as infinity, not as nullopt.
std::optional<double> Value::asDouble() const {
    if (kind_ != Kind::number) {
        return std::nullopt;
    }
    return std::strtod(text_.c_str(), nullptr);
}

// The pointer leads into this value and is good only while the value lives and is not assigned to.
const std::string* Value::asString() const {
    return kind_ == Kind::string ? &text_ : nullptr;
}

const std::vector<Value>* Value::asArray() const {
    return kind_ == Kind::array ? &elements_ : nullptr;
}

// Searches in the order of insertion, so the first of several members with the same name is found.
const Value* Value::member(std::string_view key) const {
    for (const auto& [name, value] : members_) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// The value must already be an object: the kind stays as it is, and writeTo writes members for
// objects only. A name that is there already is not replaced; both are written, and member() goes
// on finding the earlier one.
void Value::add(std::string key, Value value) {
    members_.emplace_back(std::move(key), std::move(value));
}

std::string Value::text() const {
    tarvix::JsonText json;
    writeTo(json, {});
    return json.text();
}

// Recurses once per level of nesting. For parsed values the reader's deepestNesting bounds that;
// values put together by hand have no such bound.
void Value::writeTo(tarvix::JsonText& json, std::string_view key) const {
    switch (kind_) {
        case Kind::null:
            json.null(key);
            return;
        case Kind::boolean:
            json.value(key, truth_);
            return;
        case Kind::number:
            json.numberText(key, text_);
            return;
        case Kind::string:
            json.value(key, std::string_view(text_));
            return;
        case Kind::array:
            json.beginArray(key);
            for (const Value& element : elements_) {
                element.writeTo(json, {});
            }
            json.endArray();
            return;
        case Kind::object:
            json.beginObject(key);
            for (const auto& [name, member] : members_) {
                member.writeTo(json, name);
            }
            json.endObject();
            return;
    }
}

namespace {

// Each reading method expects the cursor at the first character of its part and leaves it just
// behind the last, which is what lets them call one another without handing positions around. An
// object reads one document, since the cursor is never set back to the start.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    Value document() {
        // The local variable hides the method of the same name, hence this->.
        Value value = this->value(0);
        skipWhiteSpace();
        if (at_ != text_.size()) {
            fail("Text nach dem Ende des Dokuments");
        }
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& reason) const { throw ParseError(at_, reason); }

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }

    void skipWhiteSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++at_;
        }
    }

    void expect(char wanted) {
        if (peek() != wanted || atEnd()) {
            fail(std::string("\"") + wanted + "\" erwartet");
        }
        ++at_;
    }

    // At the end of the text substr returns fewer characters, so "tru" simply compares unequal.
    // What follows the word is left to the caller: in "truex" the x fails there, as neither a
    // comma, a closing bracket nor the end.
    void expectWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            fail("unbekanntes Wort");
        }
        at_ += word.size();
    }

    // `depth` is the number of arrays and objects around the value: in [[1]] the outer array is
    // entered with 1, the inner with 2, and the 1 is read at 2.
    Value value(int depth) {
        skipWhiteSpace();
        if (atEnd()) {
            fail("Ende des Textes, wo ein Wert stehen muss");
        }
        switch (peek()) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"':
                return Value::string(string());
            case 't':
                expectWord("true");
                return Value::boolean(true);
            case 'f':
                expectWord("false");
                return Value::boolean(false);
            case 'n':
                expectWord("null");
                return Value();
            default:
                return Value::number(number());
        }
    }

    // Bounds the recursion, and with it the stack that a text of nothing but opening brackets
    // could use. The check comes before the step over the bracket, so the error's offset is that
    // of the bracket too many.
    void enter(int depth) {
        if (depth > deepestNesting) {
            fail("mehr als " + std::to_string(deepestNesting) + " Ebenen ineinander");
        }
        ++at_;
        skipWhiteSpace();
    }

    Value object(int depth) {
        enter(depth);
        std::vector<std::pair<std::string, Value>> members;
        // Only here may the closing brace come without a member: after a comma the loop demands
        // another name, so {"a":1,} is refused.
        if (peek() == '}') {
            ++at_;
            return Value::object(std::move(members));
        }
        while (true) {
            skipWhiteSpace();
            if (peek() != '"') {
                fail("Name eines Elements erwartet");
            }
            std::string key = string();
            skipWhiteSpace();
            expect(':');
            Value member = value(depth);
            members.emplace_back(std::move(key), std::move(member));
            skipWhiteSpace();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            expect('}');
            return Value::object(std::move(members));
        }
    }

    Value array(int depth) {
        enter(depth);
        std::vector<Value> elements;
        // As with objects, [] is accepted here but [1,] is not: after the comma value() meets the
        // bracket, tries it as a number and finds no digit.
        if (peek() == ']') {
            ++at_;
            return Value::array(std::move(elements));
        }
        while (true) {
            elements.push_back(value(depth));
            skipWhiteSpace();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            expect(']');
            return Value::array(std::move(elements));
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    std::string number() {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t first = at_;
            while (!atEnd() && peek() >= '0' && peek() <= '9') {
                ++at_;
            }
            if (at_ == first) {
                fail("Ziffer erwartet");
            }
            return at_ - first;
        };
        if (peek() == '-') {
            ++at_;
        }
        // Must be read before digits() moves the cursor. "0" and "0.5" have one digit before the
        // point and pass; "012" has three and fails.
        const bool leadingZero = peek() == '0';
        if (digits() > 1 && leadingZero) {
            fail("Zahl mit führender Null");
        }
        if (peek() == '.') {
            ++at_;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') {
                ++at_;
            }
            digits();
        }
        return std::string(text_.substr(start, at_ - start));
    }

    unsigned hexDigits() {
        if (at_ + 4 > text_.size()) {
            fail("vier Hexadezimalziffern erwartet");
        }
        unsigned code = 0;
        // from_chars stops at the first character that is no hexadecimal digit without calling it
        // an error: for "12g4" it reads 0x12, and only the comparison of `end` shows that two
        // digits are missing.
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        if (error != std::errc() || end != text_.data() + at_ + 4) {
            fail("vier Hexadezimalziffern erwartet");
        }
        at_ += 4;
        return code;
    }

    // One character of more than one byte, in UTF-8's shortest form and no surrogate.
    void takeUtf8Sequence(std::string& text) {
        const std::size_t length = platform::utf8SequenceLength(text_, at_);
        if (length == 0) {
            fail("ungültiges UTF-8");
        }
        text.append(text_.substr(at_, length));
        at_ += length;
    }

    // A \u escape: one UTF-16 unit, or a pair of them for a character beyond the first plane.
    unsigned escapedCharacter() {
        const unsigned unit = hexDigits();
        if (!platform::isHighSurrogate(unit) && !platform::isLowSurrogate(unit)) {
            return unit;
        }
        if (platform::isLowSurrogate(unit) || text_.substr(at_, 2) != "\\u") {
            fail("halbes UTF-16-Paar");
        }
        at_ += 2;
        const unsigned low = hexDigits();
        if (!platform::isLowSurrogate(low)) {
            fail("halbes UTF-16-Paar");
        }
        return platform::joinedSurrogates(unit, low);
    }

    std::string string() {
        ++at_;  // the opening quote
        std::string text;
        while (true) {
            if (atEnd()) {
                fail("Zeichenkette ohne Ende");
            }
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return text;
            }
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("Steuerzeichen in einer Zeichenkette");
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                takeUtf8Sequence(text);
                continue;
            }
            ++at_;
            if (c != '\\') {
                text += c;
                continue;
            }
            // If the text ends after the backslash, peek() gives '\0', which lands in the default
            // case.
            const char escaped = peek();
            ++at_;
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    text += escaped;
                    break;
                case 'b':
                    text += '\b';
                    break;
                case 'f':
                    text += '\f';
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'u':
                    platform::appendUtf8(text, escapedCharacter());
                    break;
                default:
                    // Back onto the character after the backslash, so that the error's offset
                    // points at it.
                    --at_;
                    fail("unbekannte Escape-Sequenz");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// The result holds its own copies of all strings and numbers, so the text need not outlive the
// call.
Value parse(std::string_view text) {
    return Reader(text).document();
}

}  // namespace verify::json
