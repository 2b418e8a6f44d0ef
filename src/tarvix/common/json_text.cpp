/*
 * Builds the document in one growing string, with a stack of open brackets that decides commas,
 * line breaks and indentation. Values and opening brackets alike go through beginMember before
 * their own text is appended. Begin and end calls must nest, since closing takes off the innermost
 * level.
 */
#include "tarvix/common/json_text.h"

#include "tarvix/common/json_strings.h"

namespace tarvix {

void JsonText::beginMember(std::string_view key) {
    // With no level open, this is the document's own value, which takes no comma, indentation or
    // key.
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    if (level.hasMembers) {
        text_ += ',';
    }
    level.hasMembers = true;
    text_ += '\n';
    text_.append(2 * levels_.size(), ' ');
    // In an object every member has its key, the empty one too.
    if (level.isObject) {
        text_ += jsonString(key);
        text_ += ": ";
    }
}

void JsonText::open(std::string_view key, char bracket) {
    // Begun while the parent is still on top of the stack, so that comma, key and indentation
    // follow the parent's rules; the new level is pushed afterwards.
    beginMember(key);
    text_ += bracket;
    levels_.push_back({bracket == '{'});
}

void JsonText::close(char bracket) {
    // Needs an open level, and is read before the pop discards it.
    const bool hadMembers = levels_.back().hasMembers;
    levels_.pop_back();
    // An empty container closes on its opening line, as {} or []. Otherwise the bracket is
    // indented by the levels that remain: two spaces when one is left.
    if (hadMembers) {
        text_ += '\n';
        text_.append(2 * levels_.size(), ' ');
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
    numberText(key, std::to_string(number));
}
void JsonText::value(std::string_view key, double number) {
    numberText(key, jsonNumber(number));
}
void JsonText::value(std::string_view key, bool truth) {
    beginMember(key);
    text_ += truth ? "true" : "false";
}

void JsonText::null(std::string_view key) {
    beginMember(key);
    text_ += "null";
}

void JsonText::numberText(std::string_view key, std::string_view number) {
    beginMember(key);
    text_ += number;
}

}  // namespace tarvix
