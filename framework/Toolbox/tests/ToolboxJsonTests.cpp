// Tests of the toolbox's JSON helpers: typed members, reading, writing, copying and tag documents.
#include "Toolbox/Toolbox.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <functional>
#include <limits>
#include <string>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;
using Velkora::TestSupport::HugeNastyText;

// ---------------------------------------------------------------------------------------------
// JSON fields

TEST(ToolboxHasField, Table)
{
  Json::Value json(Json::objectValue);
  json["s"] = "text";
  json["i"] = -3;
  json["b"] = true;
  json["n"] = Json::nullValue;

  EXPECT_TRUE(HasField(json, "s", Json::stringValue));
  EXPECT_TRUE(HasField(json, "i", Json::intValue));
  EXPECT_TRUE(HasField(json, "b", Json::booleanValue));
  EXPECT_TRUE(HasField(json, "n", Json::nullValue));
  EXPECT_FALSE(HasField(json, "missing", Json::stringValue));
  EXPECT_FALSE(HasField(json, "", Json::stringValue));

  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&]() { HasField(json, "s", Json::intValue); }));
  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&]() { HasField(json, "i", Json::stringValue); }));

  for (const Json::Value& notObject :
       {Json::Value(), Json::Value(3), Json::Value("s"), Json::Value(Json::arrayValue)})
  {
    EXPECT_FALSE(HasField(notObject, "s", Json::stringValue));
  }
}

TEST(ToolboxHasField, KeyWithNulByte)
{
  Json::Value json(Json::objectValue);
  const std::string key("a\0b", 3);
  json[key] = 1;
  EXPECT_TRUE(HasField(json, key, Json::intValue));
  EXPECT_FALSE(HasField(json, "a", Json::intValue));
}

TEST(ToolboxGetJsonFields, DefaultsAndValues)
{
  Json::Value json;
  ASSERT_TRUE(Toolbox::ReadJson(
      json,
      "{\"s\": \"v\", \"b\": false, \"i\": -7, \"u\": 12, \"neg\": -1, \"big\": 5000000000}"));

  EXPECT_EQ("v", Toolbox::GetJsonStringField(json, "s", "d"));
  EXPECT_EQ("d", Toolbox::GetJsonStringField(json, "missing", "d"));
  EXPECT_FALSE(Toolbox::GetJsonBooleanField(json, "b", true));
  EXPECT_TRUE(Toolbox::GetJsonBooleanField(json, "missing", true));
  EXPECT_EQ(-7, Toolbox::GetJsonIntegerField(json, "i", 42));
  EXPECT_EQ(42, Toolbox::GetJsonIntegerField(json, "missing", 42));
  EXPECT_EQ(12u, Toolbox::GetJsonUnsignedIntegerField(json, "u", 3));
  EXPECT_EQ(3u, Toolbox::GetJsonUnsignedIntegerField(json, "missing", 3));

  // A default that does not fit an int must still come back as it was given.
  const unsigned int largeDefault = std::numeric_limits<unsigned int>::max();
  EXPECT_EQ(largeDefault, Toolbox::GetJsonUnsignedIntegerField(json, "missing", largeDefault));

  // Not an object at all: every default.
  const Json::Value array(Json::arrayValue);
  EXPECT_EQ("d", Toolbox::GetJsonStringField(array, "s", "d"));
  EXPECT_EQ(5, Toolbox::GetJsonIntegerField(array, "i", 5));
}

TEST(ToolboxGetJsonFields, Errors)
{
  Json::Value json;
  // The reader stores a positive number above INT_MAX with the uint type, a negative one below
  // INT_MIN with the (64-bit) int type.
  ASSERT_TRUE(Toolbox::ReadJson(json, "{\"s\": \"v\", \"i\": 1, \"neg\": -1, \"big\": 5000000000,"
                                      " \"low\": -5000000000, \"real\": 1.5, \"b\": true}"));
  json["uint"] = Json::Value(7u);

  const struct
  {
    std::function<void()> call;
    ErrorCode expected;
  } cases[] = {
      {[&]() { Toolbox::GetJsonStringField(json, "i", ""); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonBooleanField(json, "s", false); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "s", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "real", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "b", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "uint", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "big", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "low", 0); }, ErrorCode_ParameterOutOfRange},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "neg", 0); },
       ErrorCode_ParameterOutOfRange},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "big", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "low", 0); },
       ErrorCode_ParameterOutOfRange},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "s", 0); }, ErrorCode_BadParameterType},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
  {
    EXPECT_EQ(cases[i].expected, GetRaisedCode(cases[i].call)) << "case " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// JSON reading and writing

TEST(ToolboxReadJson, ValidDocuments)
{
  const struct
  {
    std::string text;
    Json::ValueType type;
  } cases[] = {
      {"{}", Json::objectValue},
      {"[]", Json::arrayValue},
      {"  {\"a\": [1, 2.5, \"x\", true, null]}  ", Json::objectValue},
      {"3", Json::intValue},
      {"\"text\"", Json::stringValue},
      {"null", Json::nullValue},
      {"// leading comment\n{\"a\": 1 /* inner */}", Json::objectValue},
      {"{\"\\u00e9\": \"\xc3\xa9\"}", Json::objectValue},
  };
  for (const auto& c : cases)
  {
    Json::Value a = "stale";
    EXPECT_TRUE(Toolbox::ReadJson(a, c.text)) << c.text;
    EXPECT_EQ(c.type, a.type()) << c.text;

    Json::Value b = "stale";
    EXPECT_TRUE(Toolbox::ReadJsonWithoutComments(b, c.text)) << c.text;
    EXPECT_EQ(a, b) << c.text;

    Json::Value d = "stale";
    EXPECT_TRUE(Toolbox::ReadJson(d, c.text.data(), c.text.size())) << c.text;
    EXPECT_EQ(a, d) << c.text;
  }
}

TEST(ToolboxReadJson, BufferNeedNotEndWithNul)
{
  const char buffer[] = {'[', '1', ',', '2', ']', 'x', 'x'};
  Json::Value json;
  ASSERT_TRUE(Toolbox::ReadJson(json, buffer, 5));
  ASSERT_EQ(2u, json.size());
  EXPECT_EQ(2, json[1].asInt());

  EXPECT_FALSE(Toolbox::ReadJson(json, buffer, 4)); // "[1,2" is cut short
}

TEST(ToolboxReadJson, MalformedDocumentsReturnFalse)
{
  std::string deep(100000, '[');
  deep += std::string(100000, ']');

  const std::string cases[] = {
      "",
      " ",
      "{",
      "{\"a\": }",
      "[1, 2",
      "{\"a\" 1}",
      "tru",
      "\"unterminated",
      "{'single': 1}",
      "\xff\xfe{}",
      std::string("{\"a\"\0: 1}", 9),
      deep, // nested far beyond what the reader accepts
      HugeNastyText(),
  };
  for (const std::string& text : cases)
  {
    Json::Value json = "stale";
    bool ok = true;
    EXPECT_NO_THROW(ok = Toolbox::ReadJson(json, text)) << text.substr(0, 40);
    EXPECT_FALSE(ok) << text.substr(0, 40);

    EXPECT_NO_THROW(ok = Toolbox::ReadJsonWithoutComments(json, text)) << text.substr(0, 40);
    EXPECT_FALSE(ok) << text.substr(0, 40);
  }

  Json::Value json;
  EXPECT_FALSE(Toolbox::ReadJson(json, nullptr, 0));
  EXPECT_FALSE(Toolbox::ReadJson(json, nullptr, 10));
}

TEST(ToolboxReadJson, CommentsKeptOrDropped)
{
  const std::string text = "{\n  // the answer\n  \"a\": 42\n}";

  Json::Value withComments;
  ASSERT_TRUE(Toolbox::ReadJson(withComments, text));
  std::string styled;
  Toolbox::WriteStyledJson(styled, withComments);
  EXPECT_NE(std::string::npos, styled.find("the answer"));

  Json::Value withoutComments;
  ASSERT_TRUE(Toolbox::ReadJsonWithoutComments(withoutComments, text));
  Toolbox::WriteStyledJson(styled, withoutComments);
  EXPECT_EQ(std::string::npos, styled.find("the answer"));
  EXPECT_EQ(42, withoutComments["a"].asInt());
}

TEST(ToolboxWriteJson, FastIsOneLineAndStyledIsIndented)
{
  Json::Value json(Json::objectValue);
  json["a"] = 1;
  json["b"] = Json::Value(Json::arrayValue);
  json["b"].append("x");
  json["c"]["d"] = 1.5;

  std::string fast = "stale";
  Toolbox::WriteFastJson(fast, json);
  ASSERT_FALSE(fast.empty());
  EXPECT_EQ(std::string::npos, fast.substr(0, fast.size() - 1).find('\n'));
  EXPECT_EQ(std::string::npos, fast.find(' '));

  std::string styled = "stale";
  Toolbox::WriteStyledJson(styled, json);
  EXPECT_NE(std::string::npos, styled.find("\n   "));

  for (const std::string& text : {fast, styled})
  {
    Json::Value back;
    ASSERT_TRUE(Toolbox::ReadJson(back, text));
    EXPECT_EQ(json, back);
  }
}

TEST(ToolboxWriteJson, NonAsciiAndNulSurvive)
{
  Json::Value json(Json::objectValue);
  json["name"] = "\xc3\xa9t\xc3\xa9";
  json["nul"] = std::string("a\0b", 3);
  json["bad"] = "\xff\xfe\xc3"; // invalid UTF-8 must not break the writer, whatever it makes of it

  std::string fast;
  Toolbox::WriteFastJson(fast, json);
  std::string styled;
  Toolbox::WriteStyledJson(styled, json);
  Json::Value back;
  ASSERT_TRUE(Toolbox::ReadJson(back, fast));
  EXPECT_EQ(json["name"], back["name"]);
  EXPECT_EQ(json["nul"], back["nul"]);
  EXPECT_TRUE(back["bad"].isString());
}

TEST(ToolboxCopyJsonWithoutComments, DeepCopyWithoutComments)
{
  const std::string text = "// head\n{\"a\": [1, -2, 2.5, \"s\", true, null, {\"x\": {}}], "
                           "/* before b */ \"b\": {\"c\": []}}";
  Json::Value source;
  ASSERT_TRUE(Toolbox::ReadJson(source, text));
  source["big"] = Json::Value(static_cast<Json::UInt64>(18446744073709551615ull));
  source["small"] = Json::Value(static_cast<Json::Int64>(-9223372036854775807ll - 1));

  Json::Value target = "stale";
  Toolbox::CopyJsonWithoutComments(target, source);
  EXPECT_EQ(source, target);

  std::string styled;
  Toolbox::WriteStyledJson(styled, target);
  EXPECT_EQ(std::string::npos, styled.find("head"));
  EXPECT_EQ(std::string::npos, styled.find("before b"));

  // The copy is independent of its source.
  source["a"][0] = 100;
  EXPECT_EQ(1, target["a"][0].asInt());
}

TEST(ToolboxCopyJsonWithoutComments, IntoItselfOrItsOwnMember)
{
  Json::Value json;
  ASSERT_TRUE(Toolbox::ReadJson(json, "{\"a\": {\"b\": [1, 2]}}"));
  const Json::Value expected = json;

  Toolbox::CopyJsonWithoutComments(json, json);
  EXPECT_EQ(expected, json);

  Json::Value& member = json["a"]["copy"];
  const Json::Value snapshot = json;
  Toolbox::CopyJsonWithoutComments(member, json);
  EXPECT_EQ(snapshot, json["a"]["copy"]);
}

// ---------------------------------------------------------------------------------------------
// DICOM JSON

namespace
{
  const char* const FULL_TAGS = R"({
    "0008,0060": { "Name": "Modality", "Type": "String", "Value": "RTDOSE" },
    "0010,0010": { "Name": "PatientName", "Type": "String", "Value": "Doe^J\u00e9r\u00f4me" },
    "0028,0010": { "Name": "Rows", "Type": "String", "Value": "512" },
    "0018,0050": { "Name": "SliceThickness", "Type": "Null", "Value": null },
    "7fe0,0010": { "Name": "PixelData", "Type": "TooLong", "Value": null },
    "0009,1001": { "Name": "Unknown Tag & Data", "Type": "Binary", "Value": null },
    "0099,0001": { "Name": "Exotic", "Type": "SomethingNew", "Value": "dropped" },
    "3004,0050": { "Name": "DVHSequence", "Type": "Sequence", "Value": [
      { "3004,0002": { "Name": "DoseUnits", "Type": "String", "Value": "GY" } },
      { "3004,0052": { "Name": "DVHData", "Type": "Sequence", "Value": [] } }
    ] }
  })";
} // namespace

TEST(ToolboxSimplifyDicomAsJson, ShortAndSimplify)
{
  Json::Value source;
  ASSERT_TRUE(Toolbox::ReadJson(source, FULL_TAGS));

  Json::Value expectedShort;
  ASSERT_TRUE(Toolbox::ReadJson(expectedShort, R"({
    "0008,0060": "RTDOSE", "0010,0010": "Doe^J\u00e9r\u00f4me", "0028,0010": "512",
    "0018,0050": null, "7fe0,0010": null, "0009,1001": null,
    "3004,0050": [ { "3004,0002": "GY" }, { "3004,0052": [] } ] })"));

  Json::Value expectedSimplify;
  ASSERT_TRUE(Toolbox::ReadJson(expectedSimplify, R"({
    "Modality": "RTDOSE", "PatientName": "Doe^J\u00e9r\u00f4me", "Rows": "512",
    "SliceThickness": null, "PixelData": null, "Unknown Tag & Data": null,
    "DVHSequence": [ { "DoseUnits": "GY" }, { "DVHData": [] } ] })"));

  Json::Value target = "stale";
  Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Short);
  EXPECT_EQ(expectedShort, target);

  target = "stale";
  Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Simplify);
  EXPECT_EQ(expectedSimplify, target);
}

TEST(ToolboxSimplifyDicomAsJson, EmptyObjectGivesEmptyObject)
{
  Json::Value target = "stale";
  Toolbox::SimplifyDicomAsJson(target, Json::Value(Json::objectValue), DicomToJsonFormat_Short);
  EXPECT_TRUE(target.isObject());
  EXPECT_EQ(0u, target.size());
}

TEST(ToolboxSimplifyDicomAsJson, Errors)
{
  Json::Value full;
  ASSERT_TRUE(Toolbox::ReadJson(full, FULL_TAGS));

  const struct
  {
    const char* source;
    DicomToJsonFormat format;
    ErrorCode expected;
  } cases[] = {
      {"[]", DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"null", DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"\"text\"", DicomToJsonFormat_Simplify, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": \"flat\"}", DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": {\"Name\": \"M\", \"Type\": [], \"Value\": \"x\"}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": {\"Name\": {}, \"Type\": \"String\", \"Value\": \"x\"}}",
       DicomToJsonFormat_Simplify, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": {\"Name\": \"M\", \"Type\": \"String\", \"Value\": [\"x\"]}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"3004,0050\": {\"Name\": \"S\", \"Type\": \"Sequence\", \"Value\": \"x\"}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"3004,0050\": {\"Name\": \"S\", \"Type\": \"Sequence\", \"Value\": [1]}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
  };
  for (const auto& c : cases)
  {
    Json::Value source;
    ASSERT_TRUE(Toolbox::ReadJson(source, c.source)) << c.source;
    Json::Value target = "untouched";
    EXPECT_EQ(c.expected,
              GetRaisedCode([&]() { Toolbox::SimplifyDicomAsJson(target, source, c.format); }))
        << c.source;
  }

  Json::Value target;
  EXPECT_EQ(
      ErrorCode_ParameterOutOfRange,
      GetRaisedCode([&]() { Toolbox::SimplifyDicomAsJson(target, full, DicomToJsonFormat_Full); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [&]() {
                  Toolbox::SimplifyDicomAsJson(target, full, static_cast<DicomToJsonFormat>(42));
                }));
}

TEST(ToolboxSimplifyDicomAsJson, MissingMembersAreTolerated)
{
  // A scalar where a text is expected is converted; a missing type drops the entry.
  Json::Value source;
  ASSERT_TRUE(Toolbox::ReadJson(source, R"({
    "0028,0010": { "Name": "Rows", "Type": "String", "Value": 512 },
    "0028,0011": { "Name": "Columns" },
    "3004,0050": { "Name": "Seq", "Type": "Sequence" } })"));

  Json::Value target;
  Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Simplify);
  EXPECT_EQ("512", target["Rows"].asString());
  EXPECT_FALSE(target.isMember("Columns"));
  EXPECT_TRUE(target["Seq"].isArray());
  EXPECT_EQ(0u, target["Seq"].size());
}
