/*
 * Appends JSON to one string as the calls come in, with a stack that holds one flag per open
 * object or array. The flag tells whether that level has a member yet, which decides about commas
 * and line breaks; the depth of the stack gives the indentation. Each begin call needs its
 * matching end call.
 */
#include "tarvix/results/json_text.h"

#include "tarvix/common/json_strings.h"

namespace tarvix {

void JsonText::beginMember(std::string_view key) {
    // The outermost value has no level around it, so it gets neither comma nor line break.
    if (!levelHasMembers_.empty()) {
        if (levelHasMembers_.back()) {
            text_ += ',';
        }
        levelHasMembers_.back() = true;
        text_ += '\n';
        text_.append(2 * levelHasMembers_.size(), ' ');
    }
    if (!key.empty()) {
        text_ += jsonString(key);
        text_ += ": ";
    }
}

void JsonText::open(std::string_view key, char bracket) {
    beginMember(key);
    text_ += bracket;
    levelHasMembers_.push_back(false);
}

void JsonText::close(char bracket) {
    // An empty level closes on the same line, as "{}" or "[]". The flag is read before the pop,
    // and the indentation after it, so the bracket lines up with the line that opened it.
    const bool hadMembers = levelHasMembers_.back();
    levelHasMembers_.pop_back();
    if (hadMembers) {
        text_ += '\n';
        text_.append(2 * levelHasMembers_.size(), ' ');
    }
    text_ += bracket;
}

void JsonText::beginObject(std::string_view key) {
    open(key, '{');
}
void JsonText::endObject() {
    close('}');
}
void JsonText::beginArray(std::string_view key) {
    open(key, '[');
}
void JsonText::endArray() {
    close(']');
}

void JsonText::value(std::string_view key, std::string_view text) {
    beginMember(key);
    text_ += jsonString(text);
}
void JsonText::value(std::string_view key, std::int64_t number) {
    beginMember(key);
    text_ += std::to_string(number);
}
void JsonText::value(std::string_view key, double number) {
    beginMember(key);
    text_ += jsonNumber(number);
}
void JsonText::value(std::string_view key, bool truth) {
    beginMember(key);
    text_ += truth ? "true" : "false";
}

void JsonText::null(std::string_view key) {
    beginMember(key);
    text_ += "null";
}

}  // namespace tarvix
