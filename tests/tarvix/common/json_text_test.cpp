// The one JSON writer: its layout, which Google Benchmark's reports share, and the keys it writes
// only where JSON has them.
#include "tarvix/common/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(JsonText, NestsByTwoSpacesAndLeavesEmptyContainersOnTheirLine) {
    tarvix::JsonText json;
    json.beginObject();
    json.value("name", "MCG/threads:1");
    json.beginArray("empty");
    json.endArray();
    json.beginObject("none");
    json.endObject();
    json.beginArray("list");
    json.value("", std::int64_t{-3});
    json.beginObject();
    json.value("truth", false);
    json.null("nothing");
    json.endObject();
    json.endArray();
    json.endObject();
    EXPECT_EQ(json.text(),
              "{\n"
              "  \"name\": \"MCG/threads:1\",\n"
              "  \"empty\": [],\n"
              "  \"none\": {},\n"
              "  \"list\": [\n"
              "    -3,\n"
              "    {\n"
              "      \"truth\": false,\n"
              "      \"nothing\": null\n"
              "    }\n"
              "  ]\n"
              "}\n");
}

// An object's member has its key even when the key is empty, as a document read may hold; an
// array's element and the document's value have none, whatever key is given.
TEST(JsonText, KeysBelongToObjectMembersOnlyTheEmptyKeyToo) {
    tarvix::JsonText json;
    json.beginObject("ignored");
    json.value("", "empty key");
    json.beginArray("a");
    json.value("ignored", true);
    json.endArray();
    json.endObject();
    EXPECT_EQ(json.text(),
              "{\n"
              "  \"\": \"empty key\",\n"
              "  \"a\": [\n"
              "    true\n"
              "  ]\n"
              "}\n");
}

// A number keeps the form it is given in; a double its shortest exact form, null when it has
// none.
TEST(JsonText, NumbersKeepTheirFormAndNonFiniteOnesAreNull) {
    tarvix::JsonText json;
    json.beginArray();
    json.numberText("", "1.50e3");
    json.value("", 0.1);
    json.value("", std::numeric_limits<double>::infinity());
    json.value("", std::int32_t{2147483647});
    json.endArray();
    EXPECT_EQ(json.text(), "[\n  1.50e3,\n  0.1,\n  null,\n  2147483647\n]\n");
}

}  // namespace
