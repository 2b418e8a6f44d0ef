// The JSON reader: what it reads, what it refuses and where, and the writer read back.
#include "tarvix-verify/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using verify::json::parse;
using verify::json::ParseError;
using verify::json::Value;

// Feeds short texts to parse and compares the resulting tree of values, or the offset carried by
// ParseError, with fixed expectations. The writer's tests go the other way: they build a Value,
// turn it into text and parse that text again, so they rely on the reader that the first tests
// check.
TEST(JsonReader, ReadsEveryKindOfValue) {
    // The raw string leaves the backslashes alone, so the escapes reach the parser undecoded. The
    // integer is 2^64 - 1, which a double would round to 2^64.
    const Value document = parse(R"( {"n": null, "t": true, "f": false, "int": 18446744073709551615,
        "real": -1.5e3, "text": "a\"b\\c\/\n\u00e4\ud83d\ude00", "list": [1, [], {}],
        "n": "the second n"} )");
    ASSERT_EQ(document.kind(), Value::Kind::object);
    EXPECT_TRUE(document.member("n")->isNull());  // the first of two
    EXPECT_EQ(document.member("t")->asBoolean(), true);
    EXPECT_EQ(document.member("f")->asBoolean(), false);
    EXPECT_EQ(document.member("int")->asUnsigned(), 18446744073709551615u);
    EXPECT_EQ(document.member("real")->asDouble(), -1500.0);
    // -1.5e3 is the whole number -1500, but being negative it has no unsigned reading: the result
    // is empty, not a wrapped number.
    EXPECT_FALSE(document.member("real")->asUnsigned());
    // The two halves d83d and de00 join to 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, four bytes in
    // UTF-8.
    EXPECT_EQ(*document.member("text")->asString(), "a\"b\\c/\n\xC3\xA4\xF0\x9F\x98\x80");
    ASSERT_NE(document.member("list")->asArray(), nullptr);
    EXPECT_EQ(document.member("list")->asArray()->size(), 3u);
    EXPECT_EQ(document.member("missing"), nullptr);
    EXPECT_FALSE(document.member("text")->asUnsigned());
}

TEST(JsonReader, RefusesWhatIsNoJsonAndSaysWhere) {
    struct Case {
        std::string text;
        std::size_t offset;
    };
    // Offsets count bytes from 0. In {"a" 1} the blank at 4 is skipped and the 1 at 5 stands where
    // the colon must; a text that ends too early is refused at its length.
    const Case cases[] = {
        {"", 0},
        {"{", 1},
        {"{\"a\" 1}", 5},
        {"[1, 2,]", 6},
        {"[1 2]", 3},
        {"01", 2},
        {"-", 1},
        {"1.", 2},
        {"nul", 0},
        {"\"tab\there\"", 4},
        {"\"\\x\"", 2},
        {"\"\\ud800\"", 7},
        {"\"\\uDC00\\uDC00\"", 7},   // a low half first: no pair, whatever follows
        {"\"\\ud800\\u0041\"", 13},  // a high half and no low one
        {"\"open", 5},
        {"\"\xC0\xAF\"", 1},      // an overlong form
        {"\"\xED\xA0\x80\"", 1},  // a surrogate in UTF-8
        {"{} {}", 3},
        {"18446744073709551616x", 20},
    };
    for (const Case& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const ParseError& error) {
            EXPECT_EQ(error.offset(), c.offset) << c.text << ": " << error.what();
        }
    }
}

TEST(JsonReader, RefusesNestingDeeperThanItsLimit) {
    const int limit = verify::json::deepestNesting;
    // Exactly the limit must still be read and one level more refused, which pins the comparison
    // from both sides.
    EXPECT_NO_THROW(parse(std::string(limit, '[') + std::string(limit, ']')));
    EXPECT_THROW(parse(std::string(limit + 1, '[') + std::string(limit + 1, ']')), ParseError);
    // Far deeper than any stack would take, refused all the same.
    EXPECT_THROW(parse(std::string(1000000, '[')), ParseError);
}

TEST(JsonWriter, WritesWhatTheReaderReadsBack) {
    Value document = Value::object({});
    document.add("text", Value::string("quote \" backslash \\ newline \n bell \a"));
    document.add("count", Value::number(std::uint64_t{18446744073709551615u}));
    document.add("share", Value::number(0.1));
    // JSON has no notation for NaN, so it is written as null and comes back as such.
    document.add("nothing", Value::number(std::nan("")));
    document.add("empty", Value::array({}));
    const std::string text = document.text();
    EXPECT_EQ(text.back(), '\n');
    const Value read = parse(text);
    EXPECT_EQ(*read.member("text")->asString(), "quote \" backslash \\ newline \n bell \a");
    EXPECT_EQ(read.member("count")->asUnsigned(), 18446744073709551615u);
    EXPECT_EQ(read.member("share")->asDouble(), 0.1);
    EXPECT_TRUE(read.member("nothing")->isNull());
    EXPECT_EQ(text.find("\"share\": 0.1"), text.find("\"share\""));
}

// A directory named on the command line may hold any bytes; the findings stay valid JSON.
TEST(JsonWriter, WritesBytesOfNoUtf8AndDeleteAsValidJson) {
    Value document = Value::object({});
    // 0xFF occurs nowhere in UTF-8 and becomes U+FFFD, so it does not survive the round trip; 0x7F
    // and 0x1F are escaped and do.
    document.add("directory", Value::string("run\xFF\x7F\x1F"));
    const std::string text = document.text();
    EXPECT_NE(text.find("\"directory\": \"run\xEF\xBF\xBD\\u007f\\u001f\""), std::string::npos)
        << text;
    EXPECT_EQ(*parse(text).member("directory")->asString(), "run\xEF\xBF\xBD\x7F\x1F");
}

}  // namespace
