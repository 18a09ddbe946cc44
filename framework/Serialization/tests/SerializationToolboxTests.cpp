// Tests of the strict JSON readers and writers and of the exact text parsers.
#include "Serialization/SerializationToolbox.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Velkora;

namespace
{
  Json::Value Parse(const std::string& text)
  {
    Json::Value value;
    EXPECT_TRUE(Toolbox::ReadJson(value, text)) << text;
    return value;
  }

  // The details of the ErrorCode_BadFileFormat that `action` raised, or a text saying otherwise.
  std::string BadFormatDetails(const std::function<void()>& action)
  {
    try
    {
      action();
      return "(nothing raised)";
    }
    catch (const VelkoraException& e)
    {
      if (e.GetErrorCode() != ErrorCode_BadFileFormat)
      {
        return std::string("(raised ") + e.What() + ")";
      }
      return e.GetDetails();
    }
  }
} // namespace

TEST(SerializationToolbox, ScalarReadersAcceptOnlyTheirExactType)
{
  const Json::Value doc = Parse(R"({"i": 5, "u": 4000000000, "neg": -1, "real": 5.0,
    "text": "5", "yes": true, "big": 3000000000})");
  using namespace SerializationToolbox;

  EXPECT_EQ(5, ReadInteger(doc, "i"));
  EXPECT_EQ(-1, ReadInteger(doc, "neg"));
  EXPECT_EQ(5u, ReadUnsignedInteger(doc, "i"));
  EXPECT_EQ("5", ReadString(doc, "text"));
  EXPECT_TRUE(ReadBoolean(doc, "yes"));
  EXPECT_EQ(7, ReadInteger(doc, "missing", 7));
  EXPECT_EQ("default", ReadString(doc, "missing", "default"));
  EXPECT_EQ(9u, ReadUnsignedInteger(doc, "missing", 9u));

  struct Case
  {
    std::function<void()> read;
    const char* details;
  };
  const Case cases[] = {
      {[&] { ReadInteger(doc, "real"); }, "Integer value expected in field: real"},
      {[&] { ReadInteger(doc, "text"); }, "Integer value expected in field: text"},
      {[&] { ReadInteger(doc, "big"); }, "Integer value expected in field: big"},
      {[&] { ReadInteger(doc, "missing"); }, "Integer value expected in field: missing"},
      {[&] { ReadUnsignedInteger(doc, "neg"); }, "Unsigned integer value expected in field: neg"},
      {[&] { ReadUnsignedInteger(doc, "neg", 3); },
       "Unsigned integer value expected in field: neg"},
      {[&] { ReadString(doc, "i", "default"); }, "String value expected in field: i"},
      {[&] { ReadString(doc, "missing"); }, "String value expected in field: missing"},
      {[&] { ReadBoolean(doc, "i"); }, "Boolean value expected in field: i"},
      {[&] { ReadString(Parse("[1]"), "x", "default"); }, "String value expected in field: x"},
      {[&] { ReadInteger(Json::Value("text"), "x"); }, "Integer value expected in field: x"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.details, BadFormatDetails(c.read));
  }
}

TEST(SerializationToolbox, ContainerReadersReplaceTheirOutputOnlyOnSuccess)
{
  const Json::Value doc = Parse(R"json({"list": ["b", "a", "b"], "mixed": ["a", 1], "none": 1,
    "tags": ["0010,0020", "0008,0018"], "badTags": ["0010,0020", "(0008,0018)"],
    "map": {"k": "v", "l": "w"}, "badMap": {"k": "v", "n": 1},
    "tagMap": {"0010,0020": "id"}, "badTagMap": {"patient": "id"}})json");
  using namespace SerializationToolbox;

  std::vector<std::string> vector = {"old"};
  ReadArrayOfStrings(vector, doc, "list");
  EXPECT_EQ((std::vector<std::string>{"b", "a", "b"}), vector);
  EXPECT_EQ("List of strings expected in field: mixed",
            BadFormatDetails([&] { ReadArrayOfStrings(vector, doc, "mixed"); }));
  EXPECT_EQ("List of strings expected",
            BadFormatDetails([&] { ReadArrayOfStrings(vector, doc["mixed"]); }));
  EXPECT_EQ(3u, vector.size());

  std::list<std::string> list;
  ReadListOfStrings(list, doc, "list");
  EXPECT_EQ(3u, list.size());
  EXPECT_EQ("List of strings expected in field: none",
            BadFormatDetails([&] { ReadListOfStrings(list, doc, "none"); }));

  std::set<std::string> set = {"old"};
  ReadSetOfStrings(set, doc, "list");
  EXPECT_EQ((std::set<std::string>{"a", "b"}), set);
  ReadSetOfStrings(set, doc["list"]);
  EXPECT_EQ("List of strings expected", BadFormatDetails([&] { ReadSetOfStrings(set, doc); }));
  EXPECT_EQ(2u, set.size());

  std::set<DicomTag> tags;
  ReadSetOfTags(tags, doc, "tags");
  EXPECT_EQ((std::set<DicomTag>{DicomTag(0x0008, 0x0018), DicomTag(0x0010, 0x0020)}), tags);
  EXPECT_EQ("Set of DICOM tags expected in field: badTags",
            BadFormatDetails([&] { ReadSetOfTags(tags, doc, "badTags"); }));
  EXPECT_EQ(2u, tags.size());

  std::map<std::string, std::string> map;
  ReadMapOfStrings(map, doc, "map");
  EXPECT_EQ((std::map<std::string, std::string>{{"k", "v"}, {"l", "w"}}), map);
  EXPECT_EQ("Associative array of string to strings expected in field: badMap",
            BadFormatDetails([&] { ReadMapOfStrings(map, doc, "badMap"); }));
  EXPECT_EQ("Associative array of strings to strings expected in field: list",
            BadFormatDetails([&] { ReadMapOfStrings(map, doc, "list"); }));
  EXPECT_EQ(2u, map.size());

  std::map<DicomTag, std::string> tagMap;
  ReadMapOfTags(tagMap, doc, "tagMap");
  EXPECT_EQ("id", tagMap[DicomTag(0x0010, 0x0020)]);
  EXPECT_EQ("Associative array of DICOM tags to strings expected in field: badTagMap",
            BadFormatDetails([&] { ReadMapOfTags(tagMap, doc, "badTagMap"); }));
  EXPECT_EQ(1u, tagMap.size());
}

TEST(SerializationToolbox, WritersRoundTripThroughTheReaders)
{
  using namespace SerializationToolbox;
  const std::vector<std::string> vector = {"z", "a", "z"};
  const std::list<std::string> list = {"x", "y"};
  const std::set<std::string> set = {"b", "a"};
  const std::set<DicomTag> tags = {DicomTag(0x7fe0, 0x0010), DicomTag(0x0008, 0x0018)};
  const std::map<std::string, std::string> map = {{"k", "v"}};
  const std::map<DicomTag, std::string> tagMap = {{DicomTag(0x0010, 0x0020), "id"}};

  Json::Value doc(Json::objectValue);
  WriteArrayOfStrings(doc, vector, "vector");
  WriteListOfStrings(doc, list, "list");
  WriteSetOfStrings(doc, set, "set");
  WriteSetOfTags(doc, tags, "tags");
  WriteMapOfStrings(doc, map, "map");
  WriteMapOfTags(doc, tagMap, "tagMap");

  std::string text;
  Toolbox::WriteFastJson(text, doc);
  EXPECT_EQ(R"({"list":["x","y"],"map":{"k":"v"},"set":["a","b"],)"
            R"("tagMap":{"0010,0020":"id"},"tags":["0008,0018","7fe0,0010"],)"
            R"("vector":["z","a","z"]})",
            text.substr(0, text.find_last_not_of("\n") + 1));

  std::vector<std::string> vector2;
  std::list<std::string> list2;
  std::set<std::string> set2;
  std::set<DicomTag> tags2;
  std::map<std::string, std::string> map2;
  std::map<DicomTag, std::string> tagMap2;
  const Json::Value reread = Parse(text);
  ReadArrayOfStrings(vector2, reread, "vector");
  ReadListOfStrings(list2, reread, "list");
  ReadSetOfStrings(set2, reread, "set");
  ReadSetOfTags(tags2, reread, "tags");
  ReadMapOfStrings(map2, reread, "map");
  ReadMapOfTags(tagMap2, reread, "tagMap");
  EXPECT_EQ(vector, vector2);
  EXPECT_EQ(list, list2);
  EXPECT_EQ(set, set2);
  EXPECT_EQ(tags, tags2);
  EXPECT_EQ(map, map2);
  EXPECT_EQ(tagMap, tagMap2);

  Json::Value array;
  WriteSetOfStrings(array, set);
  EXPECT_EQ(Parse(R"(["a","b"])"), array);

  EXPECT_EQ(ErrorCode_BadFileFormat,
            TestSupport::GetRaisedCode([&] { WriteSetOfStrings(doc, set, "set"); }));
  EXPECT_EQ(ErrorCode_BadFileFormat,
            TestSupport::GetRaisedCode([&] { WriteMapOfStrings(array, map, "map"); }));
}

TEST(SerializationToolbox, IntegerParsersAreExactAndLeaveTheOutputOnFailure)
{
  using namespace SerializationToolbox;
  struct Case
  {
    const char* text;
    bool ok32;
    int32_t value32;
    bool ok64;
    int64_t value64;
    bool okU32;
    bool okU64;
  };
  const Case cases[] = {
      {" +42 ", true, 42, true, 42, true, true},
      {"-42", true, -42, true, -42, false, false},
      {"-0", true, 0, true, 0, false, false},
      {"0", true, 0, true, 0, true, true},
      {"2147483647", true, 2147483647, true, 2147483647, true, true},
      {"-2147483648", true, std::numeric_limits<int32_t>::min(), true, -2147483648LL, false, false},
      {"2147483648", false, 0, true, 2147483648LL, true, true},
      {"4294967296", false, 0, true, 4294967296LL, false, true},
      {"9223372036854775807", false, 0, true, std::numeric_limits<int64_t>::max(), false, true},
      {"-9223372036854775808", false, 0, true, std::numeric_limits<int64_t>::min(), false, false},
      {"9223372036854775808", false, 0, false, 0, false, true},
      {"18446744073709551616", false, 0, false, 0, false, false},
      {"42x", false, 0, false, 0, false, false},
      {"4 2", false, 0, false, 0, false, false},
      {"", false, 0, false, 0, false, false},
      {"+", false, 0, false, 0, false, false},
      {"--1", false, 0, false, 0, false, false},
      {"1.0", false, 0, false, 0, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    int32_t i32 = 99;
    int64_t i64 = 99;
    uint32_t u32 = 99;
    uint64_t u64 = 99;
    EXPECT_EQ(c.ok32, ParseInteger32(i32, c.text));
    EXPECT_EQ(c.ok32 ? c.value32 : 99, i32);
    EXPECT_EQ(c.ok64, ParseInteger64(i64, c.text));
    EXPECT_EQ(c.ok64 ? c.value64 : 99, i64);
    EXPECT_EQ(c.okU32, ParseUnsignedInteger32(u32, c.text));
    EXPECT_EQ(c.okU64, ParseUnsignedInteger64(u64, c.text));
    if (!c.okU64)
    {
      EXPECT_EQ(99u, u64);
    }
  }
  uint64_t u64 = 0;
  EXPECT_TRUE(ParseUnsignedInteger64(u64, "18446744073709551615"));
  EXPECT_EQ(std::numeric_limits<uint64_t>::max(), u64);
}

TEST(SerializationToolbox, FloatingPointParsersTakeOneWholeNumber)
{
  using namespace SerializationToolbox;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1e3", true, 1000},   {" -2.5 ", true, -2.5}, {"+.5", true, 0.5},        {"2.", true, 2},
      {"1E-2", true, 0.01},  {"inf", true, inf},     {"-Infinity", true, -inf}, {"1e", false, 0},
      {"1e+", false, 0},     {"1-", false, 0},       {"1.5x", false, 0},        {".", false, 0},
      {"", false, 0},        {"1 2", false, 0},      {"0x10", false, 0},        {"1e400", false, 0},
      {"infinit", false, 0}, {"1,5", false, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    double d = 99;
    EXPECT_EQ(c.ok, ParseDouble(d, c.text));
    EXPECT_EQ(c.ok ? c.value : 99, d);
  }

  for (const char* nan : {"nan", "-NaN", "nan(123)", "NAN(abc)"})
  {
    double d = 0;
    EXPECT_TRUE(ParseDouble(d, nan)) << nan;
    EXPECT_TRUE(std::isnan(d)) << nan;
  }
  double d = 0;
  EXPECT_FALSE(ParseDouble(d, "nan("));
  EXPECT_FALSE(ParseDouble(d, "nan(1)(2)"));

  float f = 99;
  EXPECT_TRUE(ParseFloat(f, "0.25"));
  EXPECT_EQ(0.25f, f);
  EXPECT_FALSE(ParseFloat(f, "1e39")); // Beyond the range of a float
  EXPECT_EQ(0.25f, f);
}

TEST(SerializationToolbox, OtherTextParsers)
{
  using namespace SerializationToolbox;
  bool b = false;
  EXPECT_TRUE(ParseBoolean(b, "true") && b);
  EXPECT_TRUE(ParseBoolean(b, "0") && !b);
  for (const char* bad : {"True", " 1", "yes", ""})
  {
    b = true;
    EXPECT_FALSE(ParseBoolean(b, bad)) << bad;
    EXPECT_TRUE(b);
  }

  double d = 0;
  EXPECT_TRUE(ParseFirstDouble(d, "1.5\\2.5"));
  EXPECT_EQ(1.5, d);
  float f = 0;
  EXPECT_TRUE(ParseFirstFloat(f, "-3"));
  EXPECT_EQ(-3.0f, f);
  int32_t i32 = 0;
  EXPECT_TRUE(ParseFirstInteger32(i32, " 7 \\8"));
  EXPECT_EQ(7, i32);
  EXPECT_FALSE(ParseFirstInteger32(i32, "\\8"));
  int64_t i64 = 0;
  EXPECT_TRUE(ParseFirstInteger64(i64, "-9\\x"));
  EXPECT_EQ(-9, i64);
  uint32_t u32 = 0;
  EXPECT_TRUE(ParseFirstUnsignedInteger32(u32, "12"));
  EXPECT_EQ(12u, u32);
  uint64_t u64 = 0;
  EXPECT_FALSE(ParseFirstUnsignedInteger64(u64, "-1\\2"));
}
