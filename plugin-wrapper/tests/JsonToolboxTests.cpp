// Tests of the wrapper's JSON reading and writing.
#include "JsonToolbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace VelkoraPlugins;

TEST(JsonToolbox, ReadJsonParsesValidTextAndRefusesTheRest)
{
  Json::Value value;
  EXPECT_TRUE(ReadJson(value, std::string("{\"a\":[1,2,3]}")));
  EXPECT_EQ(3u, value["a"].size());

  // The copy of the last good value lets each refused text below be checked for leaving the target
  // untouched.
  const Json::Value before = value;
  // Nested deeper than the reader's stack limit: the library throws instead of failing.
  const std::string deep = std::string(1001, '[') + std::string(1001, ']');
  for (const std::string& bad :
       {std::string(""), std::string("{"), std::string("{\"a\":}"), std::string("[1,,2]"),
        std::string("[1,]"), std::string("{\"a\": 1,}"), std::string("{\"a\": [1, 2,],}"), deep})
  {
    // Cut to 20 characters because the deep text alone is 2002 characters long.
    SCOPED_TRACE(bad.substr(0, 20));
    EXPECT_FALSE(ReadJson(value, bad));
    EXPECT_FALSE(ReadJsonWithoutComments(value, bad));
    EXPECT_EQ(before, value) << "a failed parse leaves the target as it was";
  }

  // A null pointer of size 0 is refused like the empty text.
  EXPECT_FALSE(ReadJson(value, nullptr, 0));
  const char bytes[] = "[true]trailing";
  // "[true]" is 6 bytes long. Reading further would meet the trailing letters, which are not JSON.
  EXPECT_TRUE(ReadJson(value, bytes, 6)) << "only the given bytes are read";
  EXPECT_TRUE(value[0].asBool());
}

TEST(JsonToolbox, CommentsAreKeptOnlyWhenAsked)
{
  const std::string text = "/* header */ {\"a\": 1 // one\n}";
  Json::Value with, without;
  EXPECT_TRUE(ReadJson(with, text));
  EXPECT_TRUE(ReadJsonWithoutComments(without, text));
  // Comments take no part in the comparison of values, so the two results are equal and hasComment
  // is needed to tell them apart.
  EXPECT_EQ(with, without);
  EXPECT_TRUE(with.hasComment(Json::commentBefore));
  EXPECT_FALSE(without.hasComment(Json::commentBefore));
}

TEST(JsonToolbox, FastAndStyledWriters)
{
  Json::Value value;
  // "b" is set before "a", yet both writers put "a" first, as the members of an object are kept
  // sorted by name.
  value["b"] = "text";
  value["a"] = Json::Value(Json::arrayValue);
  value["a"].append(1);

  // The old text shows that the writer replaces the string instead of appending to it.
  std::string s = "stale";
  WriteFastJson(s, value);
  EXPECT_EQ("{\"a\":[1],\"b\":\"text\"}", s);

  WriteStyledJson(s, value);
  // The styled text ends at the closing brace, without a final line break.
  EXPECT_EQ("{\n   \"a\" : \n   [\n      1\n   ],\n   \"b\" : \"text\"\n}", s);

  Json::Value back;
  EXPECT_TRUE(ReadJson(back, s));
  EXPECT_EQ(value, back);
}
