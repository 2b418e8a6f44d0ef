// A small writer of JSON text, indented by two spaces per level as Google Benchmark indents its
// reports. Members of an object take a key, elements of an array none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

class JsonText {
  public:
    void beginObject(std::string_view key = {});
    void endObject();
    void beginArray(std::string_view key = {});
    void endArray();

    void value(std::string_view key, std::string_view text);
    void value(std::string_view key, const char* text) { value(key, std::string_view(text)); }
    void value(std::string_view key, std::int64_t number);
    void value(std::string_view key, std::int32_t number) {
        value(key, static_cast<std::int64_t>(number));
    }
    // Not-a-number and the infinities have no JSON form: they become null.
    void value(std::string_view key, double number);
    void value(std::string_view key, bool truth);
    void null(std::string_view key);

    // The document, ended by a newline.
    std::string text() const { return text_ + "\n"; }

  private:
    void beginMember(std::string_view key);
    void open(std::string_view key, char bracket);
    void close(char bracket);

    std::string text_;
    std::vector<bool> levelHasMembers_;
};

// `text` with every byte that begins no valid UTF-8 sequence (a byte of another encoding, a
// sequence cut off, an overlong form, a surrogate) replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// `text` as a JSON string with its quotes: valid UTF-8 (validUtf8), so that the document stays
// valid whatever a file name or a host name holds, and every control character escaped.
std::string jsonString(std::string_view text);

// The shortest text that reads back as the same double; null when it is not finite.
std::string jsonNumber(double number);

}  // namespace tarvix
