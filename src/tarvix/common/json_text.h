// The writer of JSON text for every document the programs write, tarvix's result files and
// tarvix-verify's findings: indented by two spaces per level, as Google Benchmark indents its
// reports. Members of an object take their key; elements of an array, and the document's value,
// take none, and the key given is not written.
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
    // A number already in JSON's form, as a reader found it in a document.
    void numberText(std::string_view key, std::string_view number);

    // The document, ended by a newline.
    std::string text() const { return text_ + "\n"; }

  private:
    struct Level {
        bool isObject;
        bool hasMembers = false;
    };

    void beginMember(std::string_view key);
    void open(std::string_view key, char bracket);
    void close(char bracket);

    std::string text_;
    std::vector<Level> levels_;
};

}  // namespace tarvix
