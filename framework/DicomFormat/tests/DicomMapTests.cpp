// Tests of DICOM values and tag maps: numeric readings, lookups, the server's tag JSON and the
// DICOMweb JSON readers.
#include "DicomFormat/DicomMap.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // A text that does not parse is reported along with its content, but the test carries on because
  // the check is not fatal.
  Json::Value ParseJson(const std::string& text)
  {
    Json::Value json;
    EXPECT_TRUE(Toolbox::ReadJson(json, text)) << text;
    return json;
  }

  // A tag map read from the server's tag JSON, without sequences.
  DicomMap ReadTags(const std::string& text, bool keepSequences = false)
  {
    DicomMap map;
    // The map is new, so nothing needs appending. Sequences are left out unless the caller sets
    // `keepSequences`.
    map.ReadFromTagsJson(ParseJson(text), false, keepSequences);
    return map;
  }

} // namespace

TEST(DicomValueTest, KindsAndContent)
{
  const DicomValue null;
  const DicomValue text("abc", false);
  // The explicit length is needed: built from the bare literal, the string would stop at the NUL
  // and hold only "a".
  const DicomValue bytes(std::string("a\0b", 3), true);
  Json::Value items(Json::arrayValue);
  items.append(Json::objectValue);
  const DicomValue sequence(items);

  EXPECT_TRUE(null.IsNull() && text.IsString() && bytes.IsBinary() && sequence.IsSequence());
  EXPECT_EQ("abc", text.GetContent());
  EXPECT_EQ(3u, bytes.GetContent().size()) << "bytes are kept by length, NUL included";
  EXPECT_EQ(1u, sequence.GetSequenceContent().size());

  // Asking for the wrong kind of content raises an exception instead of giving an empty result, so
  // callers have to test the kind first.
  EXPECT_EQ(ErrorCode_BadParameterType, GetRaisedCode([&] { null.GetContent(); }));
  EXPECT_EQ(ErrorCode_BadParameterType, GetRaisedCode([&] { sequence.GetContent(); }));
  EXPECT_EQ(ErrorCode_BadParameterType, GetRaisedCode([&] { text.GetSequenceContent(); }));
  // Only a JSON array can make a sequence; a number and a single object are both refused at
  // construction.
  EXPECT_EQ(ErrorCode_BadParameterType, GetRaisedCode([&] { DicomValue(Json::Value(3)); }));
  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&] { DicomValue(Json::Value(Json::objectValue)); }));

  // The caller owns the clone, hence the smart pointer. The copy must keep both the kind and the
  // items.
  std::unique_ptr<DicomValue> copy(sequence.Clone());
  EXPECT_TRUE(copy->IsSequence());
  EXPECT_EQ(items, copy->GetSequenceContent());
}

// Runs each text through all four readers at once, so that their differences show side by side:
// whole text or first value, signed or unsigned, integer or real.
TEST(DicomValueTest, NumericReadings)
{
  // Each text read by the four readers; -7 marks a failed reading (the output then stays -7).
  struct Case
  {
    const char* text;
    // Wider than the readers' own types, so that one field can hold the full unsigned range as
    // well as the negative failure mark.
    int64_t integer32;
    int64_t unsigned32;
    int64_t firstUnsigned32;
    double real;
  };
  const int64_t NO = -7;
  // The integer readers take surrounding spaces and a plus sign, and stop exactly at their 32-bit
  // limits. The unsigned ones refuse every minus sign, even "-0". The first-value reader looks
  // only before the first backslash, so 512\256 gives 512, but an empty first value fails. The
  // real reader takes forms such as "-.5e1" (-5) and "5." (5), and refuses a comma, "nan", "inf"
  // and an exponent beyond the range of a double.
  const Case cases[] = {
      {"42", 42, 42, 42, 42},
      {" 42 ", 42, 42, 42, 42},
      {"+42", 42, 42, 42, 42},
      {"-1", -1, NO, NO, -1},
      {"-0", 0, NO, NO, 0},
      {"", NO, NO, NO, NO},
      {"   ", NO, NO, NO, NO},
      {"4294967295", NO, 4294967295, 4294967295, 4294967295},
      {"4294967296", NO, NO, NO, 4294967296},
      {"18446744073709551616", NO, NO, NO, 18446744073709551616.0},
      {"2147483647", 2147483647, 2147483647, 2147483647, 2147483647},
      {"2147483648", NO, 2147483648, 2147483648, 2147483648},
      {"-2147483648", -2147483648LL, NO, NO, -2147483648.0},
      {"-2147483649", NO, NO, NO, -2147483649.0},
      {"512\\256", NO, NO, 512, NO},
      {" 512 \\x", NO, NO, 512, NO},
      {"\\512", NO, NO, NO, NO},
      {"42x", NO, NO, NO, NO},
      {"4 2", NO, NO, NO, NO},
      {"0x10", NO, NO, NO, NO},
      {"1.5", NO, NO, NO, 1.5},
      {"-.5e1", NO, NO, NO, -5},
      {"5.", NO, NO, NO, 5},
      {"1e3", NO, NO, NO, 1000},
      {"1e", NO, NO, NO, NO},
      {"1,5", NO, NO, NO, NO},
      {"nan", NO, NO, NO, NO},
      {"inf", NO, NO, NO, NO},
      {"1e999", NO, NO, NO, NO},
  };

  for (const Case& c : cases)
  {
    const DicomValue value(c.text, false);
    int32_t integer32 = -7;
    // This is -7 modulo 2^32 (4294967289), the unsigned counterpart of the failure mark.
    uint32_t unsigned32 = 0xfffffff9u;
    uint32_t firstUnsigned32 = 0xfffffff9u;
    double real = -7;

    // Comparing the result with `!= NO` checks both directions: a reader must succeed where a
    // number is listed and fail where the mark is.
    EXPECT_EQ(c.integer32 != NO, value.ParseInteger32(integer32)) << c.text;
    EXPECT_EQ(c.unsigned32 != NO, value.ParseUnsignedInteger32(unsigned32)) << c.text;
    EXPECT_EQ(c.firstUnsigned32 != NO, value.ParseFirstUnsignedInteger32(firstUnsigned32))
        << c.text;
    EXPECT_EQ(c.real != NO, value.ParseDouble(real)) << c.text;

    EXPECT_EQ(c.integer32, integer32) << c.text;
    // The mark has to be translated for the unsigned outputs, because -7 held in 64 bits does not
    // equal 4294967289.
    EXPECT_EQ(c.unsigned32 == NO ? 0xfffffff9u : c.unsigned32, unsigned32)
        << "an output is left alone on failure: " << c.text;
    EXPECT_EQ(c.firstUnsigned32 == NO ? 0xfffffff9u : c.firstUnsigned32, firstUnsigned32) << c.text;
    EXPECT_DOUBLE_EQ(c.real, real) << c.text;
  }

  // Only texts are numbers.
  for (const DicomValue* value : {new DicomValue("42", true), new DicomValue()})
  {
    // Takes over the object allocated in the loop's list, so each one is freed at the end of its
    // turn.
    std::unique_ptr<const DicomValue> owned(value);
    int32_t i;
    uint32_t u;
    double d;
    // The binary value holds the same "42" that reads well as text, so the refusal comes from its
    // kind. One success among the four readers is enough to fail the check.
    EXPECT_FALSE(value->ParseInteger32(i) || value->ParseUnsignedInteger32(u) ||
                 value->ParseFirstUnsignedInteger32(u) || value->ParseDouble(d));
  }
}

TEST(DicomMapTest, ValuesAreReplacedLookedUpAndCloned)
{
  DicomMap map;
  map.SetValue(DICOM_TAG_PATIENT_NAME, "first", false);
  map.SetValue(DICOM_TAG_PATIENT_NAME, "second", false);
  map.SetValue(DICOM_TAG_PIXEL_DATA, "bytes", true);
  map.SetNullValue(DICOM_TAG_PATIENT_ID);
  map.SetSequenceValue(DICOM_TAG_REFERENCED_SERIES_SEQUENCE, Json::Value(Json::arrayValue));
  // Five calls leave four entries, since the second patient name replaces the first.
  EXPECT_EQ(4u, map.GetSize());

  std::string s = "untouched";
  EXPECT_TRUE(map.LookupString(s, DICOM_TAG_PATIENT_NAME, false));
  EXPECT_EQ("second", s);
  // A binary value is only handed out when the last argument allows it; the same lookup succeeds
  // on the next line.
  EXPECT_FALSE(map.LookupString(s, DICOM_TAG_PIXEL_DATA, false));
  EXPECT_TRUE(map.LookupString(s, DICOM_TAG_PIXEL_DATA, true));
  EXPECT_EQ("bytes", s);
  // Reset so that the check after the loop can prove that failed lookups leave the output alone.
  // The three tags stand for a null value, a sequence and an absent tag.
  s = "untouched";
  for (const DicomTag& tag :
       {DICOM_TAG_PATIENT_ID, DICOM_TAG_REFERENCED_SERIES_SEQUENCE, DICOM_TAG_MODALITY})
  {
    EXPECT_FALSE(map.LookupString(s, tag, true)) << tag;
  }
  EXPECT_EQ("untouched", s);

  EXPECT_EQ(ErrorCode_InexistentTag, GetRaisedCode([&] { map.GetValue(DICOM_TAG_MODALITY); }));
  // The content is checked before the map changes: after this refusal the tag must still be
  // absent.
  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&] { map.SetSequenceValue(DICOM_TAG_MODALITY, Json::Value("x")); }));
  EXPECT_FALSE(map.HasTag(DICOM_TAG_MODALITY));

  std::unique_ptr<DicomMap> copy(map.Clone());
  // Clearing the source before looking at the copy shows that the clone owns its values.
  map.Clear();
  EXPECT_EQ(0u, map.GetSize());
  EXPECT_EQ(4u, copy->GetSize());
  EXPECT_EQ("second", copy->GetValue(DICOM_TAG_PATIENT_NAME).GetContent());
  EXPECT_TRUE(copy->GetValue(DICOM_TAG_PIXEL_DATA).IsBinary());
  EXPECT_TRUE(copy->GetValue(DICOM_TAG_PATIENT_ID).IsNull());

  copy->Remove(DICOM_TAG_PATIENT_ID);
  // Seeded with a tag that the map does not hold. It must be gone afterwards, so GetTags()
  // replaces the set instead of adding to it.
  std::set<DicomTag> tags = {DICOM_TAG_MODALITY};
  copy->GetTags(tags);
  EXPECT_EQ((std::set<DicomTag>{DICOM_TAG_PATIENT_NAME, DICOM_TAG_PIXEL_DATA,
                                DICOM_TAG_REFERENCED_SERIES_SEQUENCE}),
            tags);
}

TEST(DicomMapTest, NumbersOfTags)
{
  DicomMap map;
  map.SetValue(DICOM_TAG_PIXEL_SPACING, "512\\256", false);
  map.SetValue(DICOM_TAG_ROWS, " 42 ", false);
  map.SetValue(DICOM_TAG_RESCALE_SLOPE, " 1.5e-1 ", false);

  // The outputs start at 9, a value that none of the tags holds, so the successful readings are
  // seen to write them.
  uint32_t u = 9;
  int32_t i = 9;
  double d = 9;
  EXPECT_TRUE(map.ParseUnsignedInteger32(u, DICOM_TAG_ROWS));
  EXPECT_EQ(42u, u);
  // The whole text 512\256 is not one number, so this reader refuses it, while the first-value
  // reader on the next line gets 512 from it.
  EXPECT_FALSE(map.ParseUnsignedInteger32(u, DICOM_TAG_PIXEL_SPACING));
  EXPECT_TRUE(map.ParseFirstUnsignedInteger32(u, DICOM_TAG_PIXEL_SPACING));
  EXPECT_EQ(512u, u);
  EXPECT_TRUE(map.ParseInteger32(i, DICOM_TAG_ROWS));
  EXPECT_EQ(42, i);
  EXPECT_TRUE(map.ParseDouble(d, DICOM_TAG_RESCALE_SLOPE));
  EXPECT_DOUBLE_EQ(0.15, d);
  // An absent tag makes these readers return false, unlike GetValue(), which raises an exception.
  EXPECT_FALSE(map.ParseUnsignedInteger32(u, DICOM_TAG_COLUMNS) ||
               map.ParseFirstUnsignedInteger32(u, DICOM_TAG_COLUMNS) ||
               map.ParseInteger32(i, DICOM_TAG_COLUMNS) || map.ParseDouble(d, DICOM_TAG_COLUMNS));
}

TEST(DicomMapTest, TagsJsonKeepsTextsAndOptionallySequences)
{
  // Mixes the types that are kept with those that are not. In the raw string, the doubled
  // backslash of the last entry is a JSON escape, so the value read holds a single backslash.
  const std::string document = R"({
    "0010,0010": {"Name": "PatientName", "Type": "String", "Value": "Doe^John"},
    "7FE0,0010": {"Name": "PixelData", "Type": "Binary", "Value": null},
    "0008,0016": {"Name": "SOPClassUID", "Type": "String", "Value": "1.2.840.10008.5.1.4.1.1.2"},
    "0010,1000": {"Name": "OtherPatientIDs", "Type": "Null", "Value": null},
    "0028,1201": {"Name": "RedPalette", "Type": "TooLong", "Value": null},
    "0008,1115": {"Name": "ReferencedSeriesSequence", "Type": "Sequence",
                  "Value": [{"0020,000e": {"Name": "SeriesInstanceUID", "Type": "String",
                                           "Value": "1.2.3"}}]},
    "0009,0010": {"Type": "String", "Value": "private creator, no name"},
    "0028,0030": {"Name": "PixelSpacing", "Type": "String", "Value": "0.5\\0.25"}
  })";

  const DicomMap plain = ReadTags(document);
  // Only the four String entries remain: patient name, SOP class, private creator and pixel
  // spacing. Binary, Null, TooLong and Sequence entries leave no trace, not even a null value.
  EXPECT_EQ(4u, plain.GetSize());
  EXPECT_EQ("Doe^John", plain.GetValue(DICOM_TAG_PATIENT_NAME).GetContent());
  EXPECT_EQ("0.5\\0.25", plain.GetValue(DICOM_TAG_PIXEL_SPACING).GetContent());
  // This entry has no "Name" member, which is therefore not needed for reading.
  EXPECT_TRUE(plain.GetValue(DicomTag(0x0009, 0x0010)).IsString());
  for (const DicomTag& tag :
       {DICOM_TAG_PIXEL_DATA, DICOM_TAG_OTHER_PATIENT_IDS,
        DICOM_TAG_RED_PALETTE_COLOR_LOOKUP_TABLE_DATA, DICOM_TAG_REFERENCED_SERIES_SEQUENCE})
  {
    EXPECT_FALSE(plain.HasTag(tag)) << tag;
  }

  const DicomMap withSequences = ReadTags(document, true);
  // The same four texts plus the sequence; the other types stay out in this mode too.
  EXPECT_EQ(5u, withSequences.GetSize());
  // Refers to content held by `withSequences`, so it is valid only as long as that map is alive
  // and keeps the value.
  const Json::Value& items =
      withSequences.GetValue(DICOM_TAG_REFERENCED_SERIES_SEQUENCE).GetSequenceContent();
  // Fatal on purpose, so that the first item is not read from an empty list.
  ASSERT_EQ(1u, items.size());
  // The items keep the tag JSON layout they had in the document and are not turned into nested
  // maps.
  EXPECT_EQ("1.2.3", items[0]["0020,000e"]["Value"].asString());
}

TEST(DicomMapTest, TagsJsonKeepsTextsByLength)
{
  Json::Value document(Json::objectValue);
  document["0010,0010"]["Type"] = "String";
  // Assigned with its length so that the NUL enters the document. A reader going through a C
  // string would return "a" and fail the check below.
  document["0010,0010"]["Value"] = std::string("a\0b", 3);

  DicomMap map;
  map.ReadFromTagsJson(document, false, false);
  EXPECT_EQ(std::string("a\0b", 3), map.GetValue(DICOM_TAG_PATIENT_NAME).GetContent());
}

TEST(DicomMapTest, TagsJsonAppendsOnlyWhenAsked)
{
  const Json::Value document = ParseJson(R"({"0010,0020": {"Type": "String", "Value": "new id"}})");

  DicomMap map;
  map.SetValue(DICOM_TAG_PATIENT_NAME, "kept", false);
  map.SetValue(DICOM_TAG_PATIENT_ID, "old id", false);
  // In append mode the new id replaces the old one, and the name, which the document does not
  // mention, survives.
  map.ReadFromTagsJson(document, true, false);
  EXPECT_EQ(2u, map.GetSize());
  EXPECT_EQ("kept", map.GetValue(DICOM_TAG_PATIENT_NAME).GetContent());
  EXPECT_EQ("new id", map.GetValue(DICOM_TAG_PATIENT_ID).GetContent());

  // Without appending, the map is emptied first, so only the document's single tag is left.
  map.ReadFromTagsJson(document, false, false);
  EXPECT_EQ(1u, map.GetSize());
  EXPECT_FALSE(map.HasTag(DICOM_TAG_PATIENT_NAME));
}

TEST(DicomMapTest, MalformedTagsJsonIsRefused)
{
  struct Case
  {
    const char* document;
    ErrorCode code;
  };
  // A root that is not an object is a bad file format, while a fault inside an entry counts as
  // corruption. Keys must be bare hexadecimal tags, without names or parentheses. The
  // parenthesized row needs the `j` delimiter because its text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  const Case cases[] = {
      {"[]", ErrorCode_BadFileFormat},
      {"\"0010,0010\"", ErrorCode_BadFileFormat},
      {"null", ErrorCode_BadFileFormat},
      {R"({"PatientName": {"Type": "String", "Value": "x"}})", ErrorCode_CorruptedFile},
      {R"j({"(0010,0010)": {"Type": "String", "Value": "x"}})j", ErrorCode_CorruptedFile},
      {R"({"0010,0010": "x"})", ErrorCode_CorruptedFile},
      {R"({"0010,0010": ["String", "x"]})", ErrorCode_CorruptedFile},
      {R"({"0010,0010": {"Value": "x"}})", ErrorCode_CorruptedFile},
      {R"({"0010,0010": {"Type": "String"}})", ErrorCode_CorruptedFile},
      {R"({"0010,0010": {"Type": 1, "Value": "x"}})", ErrorCode_CorruptedFile},
      {R"({"0010,0010": {"Type": "String", "Value": 12}})", ErrorCode_CorruptedFile},
      {R"({"0010,0010": {"Type": "String", "Value": null}})", ErrorCode_CorruptedFile},
      {R"({"0008,1115": {"Type": "Sequence", "Value": {}}})", ErrorCode_CorruptedFile},
  };

  for (const Case& c : cases)
  {
    const Json::Value document = ParseJson(c.document);
    DicomMap map;
    // Sequences are kept here because the last row depends on it: when they are not kept, its
    // malformed content is skipped without an error, as checked after the loop.
    EXPECT_EQ(c.code, GetRaisedCode([&] { map.ReadFromTagsJson(document, false, true); }))
        << c.document;
  }

  // A sequence that is not kept is not looked at.
  EXPECT_EQ(0u, ReadTags(R"({"0008,1115": {"Type": "Sequence", "Value": {}}})").GetSize());
  // Unknown types carry nothing.
  EXPECT_EQ(0u, ReadTags(R"({"0010,0010": {"Type": "Other", "Value": 1}})").GetSize());
}

TEST(DicomMapTest, DicomWebValuesAreJoinedIntoOneText)
{
  struct Case
  {
    const char* member;
    const char* expected; // null: the tag is left out
    bool binary;
  };
  // Several values are joined with backslashes. Person name groups are joined with equals signs:
  // an empty middle group is kept (A==P) and absent trailing groups are dropped (A=I). An absent
  // or empty "Value" gives an empty text, but a value of an unsuitable kind, such as null, a
  // boolean, or an object outside PN, drops the whole tag. An unknown VR does not prevent reading.
  const Case cases[] = {
      {R"({"vr": "CS", "Value": ["ORIGINAL", "PRIMARY"]})", "ORIGINAL\\PRIMARY", false},
      {R"({"vr": "IS", "Value": [-3, 0, 42]})", "-3\\0\\42", false},
      {R"({"vr": "UL", "Value": [4294967295]})", "4294967295", false},
      {R"({"vr": "SV", "Value": [-9223372036854775808]})", "-9223372036854775808", false},
      {R"({"vr": "DS", "Value": [0.5, -1.5]})", "0.5\\-1.5", false},
      {R"({"vr": "DS", "Value": [1.2]})", "1.2", false},
      {R"({"vr": "PN", "Value": [{"Alphabetic": "A", "Ideographic": "I", "Phonetic": "P"}]})",
       "A=I=P", false},
      {R"({"vr": "PN", "Value": [{"Alphabetic": "A", "Phonetic": "P"}]})", "A==P", false},
      {R"({"vr": "PN", "Value": [{"Alphabetic": "A", "Ideographic": "I"}]})", "A=I", false},
      {R"({"vr": "PN", "Value": [{"Alphabetic": "A"}, {"Alphabetic": "B"}]})", "A\\B", false},
      {R"({"vr": "PN", "Value": [{}]})", "", false},
      {R"({"vr": "LO", "Value": [{"Alphabetic": "A"}]})", nullptr, false},
      {R"({"vr": "LO", "Value": ["a", null]})", nullptr, false},
      {R"({"vr": "LO", "Value": [true]})", nullptr, false},
      {R"({"vr": "LO", "Value": [["a"]]})", nullptr, false},
      {R"({"vr": "LO", "Value": "a"})", nullptr, false},
      {R"({"vr": "LO"})", "", false},
      {R"({"vr": "LO", "Value": []})", "", false},
      {R"({"vr": "LO", "Value": ["", "b"]})", "b", false},
      {R"({"vr": "OB", "InlineBinary": "AAEC"})", "\x00\x01\x02", true},
      {R"({"vr": "OB", "InlineBinary": 3})", nullptr, false},
      {R"({"vr": "XX", "Value": ["unknown VR"]})", "unknown VR", false},
  };

  for (const Case& c : cases)
  {
    Json::Value document(Json::objectValue);
    // The same tag carries each row whatever its VR, so the lookups below need only one key.
    // DICOMweb keys have eight digits and no comma.
    document["00280030"] = ParseJson(c.member);
    DicomMap map;
    // Put in beforehand to show that reading starts by emptying the map.
    map.SetValue(DICOM_TAG_PATIENT_NAME, "cleared first", false);
    map.ReadFromDicomWebJson(document);
    EXPECT_FALSE(map.HasTag(DICOM_TAG_PATIENT_NAME));

    // An unsuitable value costs only its own tag and raises nothing, unlike the structural faults
    // in the next test. Taking this branch first also avoids building a string from a null
    // pointer.
    if (c.expected == nullptr)
    {
      EXPECT_FALSE(map.HasTag(DICOM_TAG_PIXEL_SPACING)) << c.member;
    }
    else
    {
      const DicomValue& value = map.GetValue(DICOM_TAG_PIXEL_SPACING);
      EXPECT_EQ(c.binary, value.IsBinary()) << c.member;
      // The expected bytes begin with a NUL, so plain conversion would give an empty string. The
      // length 3 fits the only binary row.
      const std::string expected = c.binary ? std::string(c.expected, 3) : c.expected;
      // 1.2 has no exact binary form, so its text may carry extra digits. This row therefore
      // compares the number read back; 0.5 and -1.5 are exact and are compared as text.
      if (std::string(c.member).find("1.2]") != std::string::npos)
      {
        double d = 0;
        EXPECT_TRUE(value.ParseDouble(d)) << value.GetContent();
        EXPECT_DOUBLE_EQ(1.2, d) << "read back into the same number";
      }
      else
      {
        EXPECT_EQ(expected, value.GetContent()) << c.member;
      }
    }
  }
}

TEST(DicomMapTest, MalformedDicomWebJsonIsRefused)
{
  // In order: a root that is not an object, an attribute that is not one, an absent VR, a VR that
  // is not text, a key that is a name, and a key of seven digits.
  const char* documents[] = {
      "[]",
      R"({"00100010": "x"})",
      R"({"00100010": {"Value": ["x"]}})",
      R"({"00100010": {"vr": 3, "Value": ["x"]}})",
      R"({"PatientName": {"vr": "PN", "Value": ["x"]}})",
      R"({"0010001": {"vr": "PN", "Value": ["x"]}})",
  };
  for (const char* document : documents)
  {
    const Json::Value json = ParseJson(document);
    DicomMap map;
    map.SetValue(DICOM_TAG_PATIENT_ID, "cleared", false);
    EXPECT_EQ(ErrorCode_BadFileFormat, GetRaisedCode([&] { map.ReadFromDicomWebJson(json); }))
        << document;
    // The map is emptied before the fault is found, so a failed reading does not keep the earlier
    // content. Callers that need it must read into another map.
    EXPECT_FALSE(map.HasTag(DICOM_TAG_PATIENT_ID)) << document;
  }
}
