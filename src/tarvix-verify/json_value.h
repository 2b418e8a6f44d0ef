// JSON text (RFC 8259) as a tree of values: a reader, strict, so that a damaged file is refused
// rather than half read, and the text of a tree for the findings, written by the programs' one
// writer (tarvix/common/json_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvix/common/json_text.h"

namespace verify::json {

class Value {
  public:
    enum class Kind { null, boolean, number, string, array, object };

    Value() = default;
    static Value boolean(bool truth);
    // `text`: the number as it stands in the document.
    static Value number(std::string text);
    static Value number(std::uint64_t number);
    // The shortest text that reads back as the same double; null where it is not finite.
    static Value number(double number);
    static Value string(std::string text);
    static Value array(std::vector<Value> elements);
    static Value object(std::vector<std::pair<std::string, Value>> members);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::null; }

    // Each of these is empty where the value is of another kind.
    std::optional<bool> asBoolean() const;
    // A number written as a whole number without sign, fraction or exponent that fits.
    std::optional<std::uint64_t> asUnsigned() const;
    std::optional<double> asDouble() const;
    const std::string* asString() const;
    const std::vector<Value>* asArray() const;
    // The member `key` of an object, the first where the document repeats it.
    const Value* member(std::string_view key) const;
    // Adds a member to an object.
    void add(std::string key, Value value);

    // The value as a document, indented by two spaces per level, ended by a newline.
    std::string text() const;

  private:
    // This value as the member `key` of the object being written, or as an element or the
    // document, where the key is not written.
    void writeTo(tarvix::JsonText& json, std::string_view key) const;

    Kind kind_ = Kind::null;
    bool truth_ = false;
    std::string text_;
    std::vector<Value> elements_;
    std::vector<std::pair<std::string, Value>> members_;
};

// Where and why a text is no JSON document.
class ParseError : public std::runtime_error {
  public:
    ParseError(std::size_t offset, const std::string& reason)
        : std::runtime_error(reason), offset_(offset) {}
    // The byte of the text at which reading stopped.
    std::size_t offset() const { return offset_; }

  private:
    std::size_t offset_;
};

// Arrays and objects nested deeper than this are refused, so that no document can exhaust the
// stack of the reader, which descends into each of them.
inline constexpr int deepestNesting = 64;

// The one value of `text`, with nothing but white space around it; its strings UTF-8. Throws
// ParseError.
Value parse(std::string_view text);

}  // namespace verify::json
