// Tests of TagJsonWriter: the full, short and simplified JSON forms of DICOM attributes.
#include "dicom/TagJsonWriter.h"

#include "TestDicomFactory.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcvrat.h>

#include <gtest/gtest.h>
#include <json/json.h>

using namespace KraleDevServer;

namespace
{
  // Gives every test its own 2 x 2 image with the pixels 1 to 4, so changes to the data set never
  // reach another test. A test first alters Dataset(), then passes a configured writer to Write,
  // which starts from an empty JSON value each time. The fixture owns the file, and Dataset() is a
  // reference into it.
  class TagJsonWriterTest : public ::testing::Test
  {
  protected:
    void SetUp() override
    {
      TestDicomFactory::ImageSpec spec;
      spec.values = {1, 2, 3, 4};
      file_ = TestDicomFactory::CreateImage(spec);
    }

    DcmDataset& Dataset() { return *file_->getDataset(); }

    Json::Value Write(const TagJsonWriter& writer)
    {
      Json::Value result;
      writer.Write(result, Dataset());
      return result;
    }

    std::unique_ptr<DcmFileFormat> file_;
  };
} // namespace

TEST_F(TagJsonWriterTest, FullFormOfStringAndNumericValues)
{
  // Replaces the spacing "1\1" that CreateImage writes, to have two different values to join.
  Dataset().putAndInsertString(DCM_PixelSpacing, "0.5\\0.75");
  const Json::Value json = Write(TagJsonWriter());

  struct Case
  {
    const char* key;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"0010,0010", "PatientName", "Test^Patient"},
      {"0028,0010", "Rows", "2"},                 // US, in decimal
      {"0028,0030", "PixelSpacing", "0.5\\0.75"}, // several values joined by a backslash
      {"0008,0060", "Modality", "CT"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key);
    // Looking up a missing member gives a null value, so without this check the failure would show
    // up as a wrong name or type.
    ASSERT_TRUE(json.isMember(c.key));
    EXPECT_EQ(c.name, json[c.key]["Name"].asString());
    EXPECT_EQ("String", json[c.key]["Type"].asString());
    EXPECT_EQ(c.value, json[c.key]["Value"].asString());
    // Exactly "Name", "Type" and "Value": any further member fails.
    EXPECT_EQ(3u, json[c.key].size());
  }
}

// Lists of numbers are read in one pass where that gives what DCMTK's normalisation gives, and
// by DCMTK otherwise.
TEST(TagJsonWriterNumbers, ReadAsDcmtkNormalisesThem)
{
  // onePass says whether ReadNumberList has to take the value or decline it. Either way ReadText
  // must end with the text DCMTK gives.
  struct Case
  {
    DcmEVR vr;
    const char* stored;
    bool onePass;
  };
  const Case cases[] = {
      {EVR_DS, "0.5\\0.75", true},    {EVR_DS, "0.5\\0.75 ", true},    // padded to an even length
      {EVR_DS, "1\\\\2", true},                                        // an empty value between two
      {EVR_DS, "-1\\2.5\\3e1", true}, {EVR_DS, " 0.5 \\ 0.75", false}, // blanks around each value
      {EVR_DS, "1 \\2", false},       {EVR_IS, "7 ", true},
      {EVR_IS, " 7", false},          {EVR_LO, "a\\b", false}, // not a number list
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.stored);
    // The element gets its VR from the dictionary entry of its tag, so each VR is represented by
    // an attribute that has it.
    std::unique_ptr<DcmElement> element(DcmItem::newDicomElement(c.vr == EVR_DS ? DCM_PixelSpacing
                                                                 : c.vr == EVR_IS
                                                                     ? DCM_InstanceNumber
                                                                     : DCM_SeriesDescription));
    ASSERT_TRUE(element->putString(c.stored).good());
    OFString normalised;
    // OFTrue asks DCMTK for the normalised text, which is the reference for both readers.
    ASSERT_TRUE(element->getOFStringArray(normalised, OFTrue).good());

    std::string text;
    EXPECT_EQ(c.onePass, TagJsonWriter::ReadNumberList(text, *element));
    // The same string is passed again, often already filled by the call above, so ReadText must
    // replace its content and not append to it.
    ASSERT_TRUE(TagJsonWriter::ReadText(text, *element));
    EXPECT_EQ(normalised.c_str(), text);
  }
}

TEST_F(TagJsonWriterTest, AttributeTagsAreWrittenAsTagNames)
{
  // An RT dose names its frame offsets this way; clients compare the value with "3004,000C".
  ASSERT_TRUE(
      Dataset().putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_GridFrameOffsetVector).good());
  // The tag is given with its VR, and the two keys go to positions 0 and 1. The data set owns the
  // element once it is inserted.
  DcmAttributeTag* pointers = new DcmAttributeTag(DcmTag(0x0018, 0x2002, EVR_AT));
  ASSERT_TRUE(pointers->putTagVal(DCM_FrameTime, 0).good());
  ASSERT_TRUE(pointers->putTagVal(DcmTagKey(0x0018, 0x1065), 1).good());
  ASSERT_TRUE(Dataset().insert(pointers).good());

  const Json::Value json = Write(TagJsonWriter());
  EXPECT_EQ("String", json["0028,0009"]["Type"].asString());
  EXPECT_EQ("3004,000c", json["0028,0009"]["Value"].asString());
  // Several tags are joined by a backslash like other values, with the comma kept inside each tag.
  EXPECT_EQ("0018,1063\\0018,1065", json["0018,2002"]["Value"].asString());

  std::string text;
  DcmElement* element = nullptr;
  ASSERT_TRUE(Dataset().findAndGetElement(DCM_FrameIncrementPointer, element).good());
  ASSERT_TRUE(TagJsonWriter::ReadText(text, *element));
  // ReadText is used without the writer too and has to give the same text as the JSON value.
  EXPECT_EQ("3004,000c", text);
}

TEST_F(TagJsonWriterTest, MemberNamesAreLowerCaseHexadecimalWithoutGroupLengths)
{
  // The group length is put in first, so its absence below is the writer's doing.
  Dataset().putAndInsertUint32(DcmTagKey(0x0008, 0x0000), 100);
  const Json::Value json = Write(TagJsonWriter());
  EXPECT_TRUE(json.isMember("7fe0,0010"));
  EXPECT_FALSE(json.isMember("7FE0,0010"));
  EXPECT_FALSE(json.isMember("0008,0000"));
}

TEST_F(TagJsonWriterTest, SequencesHoldItemsOfTheSameForm)
{
  DcmItem* item = nullptr;
  // Asking for item 1 of a sequence that does not exist yet creates items 0 and 1. The array
  // therefore has two entries: the first is empty and the UID is in the second.
  ASSERT_TRUE(Dataset().findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, 1).good());
  item->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
  const Json::Value json = Write(TagJsonWriter());

  const Json::Value& sequence = json["0008,1140"];
  EXPECT_EQ("Sequence", sequence["Type"].asString());
  ASSERT_TRUE(sequence["Value"].isArray());
  ASSERT_EQ(2u, sequence["Value"].size());
  EXPECT_EQ("1.2.3", sequence["Value"][1]["0008,1155"]["Value"].asString());
  EXPECT_EQ("String", sequence["Value"][1]["0008,1155"]["Type"].asString());
}

TEST_F(TagJsonWriterTest, LongValuesAreTooLongUnlessTheirLengthIsIgnored)
{
  std::string contour;
  // Gives "0.25\1.25\...\199.25": 490 digits before the points, 600 characters of ".25" and 199
  // backslashes, 1,289 characters in all, which is above the default limit.
  for (int i = 0; i < 200; i++)
    contour += (i == 0 ? "" : "\\") + std::to_string(i) + ".25";
  Dataset().putAndInsertString(DCM_ContourData, contour.c_str());

  TagJsonWriter writer;
  Json::Value json = Write(writer);
  EXPECT_EQ("TooLong", json["3006,0050"]["Type"].asString());
  EXPECT_TRUE(json["3006,0050"]["Value"].isNull());
  EXPECT_EQ("ContourData", json["3006,0050"]["Name"].asString());

  // Lifts the limit for this tag on the same writer, so the next result differs only through this
  // call.
  writer.IgnoreLength(DCM_ContourData);
  json = Write(writer);
  EXPECT_EQ("String", json["3006,0050"]["Type"].asString());
  EXPECT_EQ(contour, json["3006,0050"]["Value"].asString());

  TagJsonWriter unlimited;
  // Zero means no limit, not that no text fits.
  unlimited.SetMaxStringLength(0);
  EXPECT_EQ("String", Write(unlimited)["3006,0050"]["Type"].asString());
}

TEST_F(TagJsonWriterTest, BinaryValues)
{
  // 2 x 2 pixels of 16 bits: short enough to come in Base64.
  Json::Value json = Write(TagJsonWriter());
  EXPECT_EQ("Binary", json["7fe0,0010"]["Type"].asString());
  // The pixels 1, 2, 3 and 4 are stored low byte first as 1, 0, 2, 0, 3, 0, 4, 0. Eight bytes make
  // twelve Base64 characters, the last one padding.
  EXPECT_EQ("data:application/octet-stream;base64,AQACAAMABAA=",
            json["7fe0,0010"]["Value"].asString());

  Dataset().putAndInsertUint8Array(DcmTagKey(0x0029, 0x0010), nullptr, 0);
  Dataset().putAndInsertUint8Array(DCM_ICCProfile, nullptr, 0);
  TagJsonWriter withoutBinary;
  withoutBinary.SetIncludeBinary(false);
  json = Write(withoutBinary);
  // Attributes with binary values stay in the result without their content, the empty one
  // included, so clients still see that they exist.
  EXPECT_EQ("Null", json["7fe0,0010"]["Type"].asString());
  EXPECT_EQ("Null", json["0028,2000"]["Type"].asString());
}

TEST_F(TagJsonWriterTest, LargePixelDataIsTooLong)
{
  TestDicomFactory::ImageSpec spec;
  spec.rows = spec.columns = 64;
  // 4,096 pixels of 16 bits are 8,192 bytes, against the eight bytes that still came in Base64.
  spec.values.assign(64 * 64, 7);
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  Json::Value json;
  TagJsonWriter().Write(json, *file->getDataset());
  EXPECT_EQ("TooLong", json["7fe0,0010"]["Type"].asString());
  EXPECT_TRUE(json["7fe0,0010"]["Value"].isNull());
}

TEST_F(TagJsonWriterTest, InvalidUtf8IsReadAsLatin1)
{
  // Neither 0xfc nor 0xf6 starts a valid UTF-8 sequence here, so each has to come out as the two
  // bytes of its Latin-1 character.
  Dataset().putAndInsertString(DCM_PatientName, "M\xfcller^J\xf6rg");
  const Json::Value json = Write(TagJsonWriter());
  EXPECT_EQ("M\xc3\xbcller^J\xc3\xb6rg", json["0010,0010"]["Value"].asString());
}

TEST(TagJsonWriterRepair, KeepsValidUtf8AndRepairsTheRest)
{
  // Each pair holds the input and the expected text. A Latin-1 byte from 0x80 up becomes two
  // bytes, its top two bits in the first and its low six in the second: 0xe9 gives 0xc3 0xa9. The
  // surrogate's three bytes are repaired one by one and give six.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},   // valid two-byte sequences stay
      {"\xe2\x82\xac", "\xe2\x82\xac"},             // the euro sign, three bytes
      {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},           // Latin-1 "été"
      {"\xc3", "\xc3\x83"},                         // truncated sequence
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"}, // an encoded surrogate is not UTF-8
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, TagJsonWriter::RepairUtf8(c.first));
}

TEST_F(TagJsonWriterTest, ShortAndSimplifiedForms)
{
  TagJsonWriter writer;
  writer.SetFormat(TagJsonWriter::Format_Short);
  Json::Value json = Write(writer);
  // The short form puts the value directly under the tag number, without an object around it.
  EXPECT_EQ("Test^Patient", json["0010,0010"].asString());

  Dataset().putAndInsertString(DcmTag(0x0009, 0x1001, EVR_LO), "PRIVATE");
  writer.SetFormat(TagJsonWriter::Format_Simplify);
  json = Write(writer);
  EXPECT_EQ("Test^Patient", json["PatientName"].asString());
  // Numbers stay strings in the simplified form too.
  EXPECT_EQ("2", json["Rows"].asString());
  EXPECT_EQ("PRIVATE", json["0009,1001"].asString()); // no keyword: the number stays
}

TEST_F(TagJsonWriterTest, SelectionOfAttributes)
{
  // An odd group number makes this attribute private.
  Dataset().putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "PRIVATE");
  TagJsonWriter writer;
  writer.SetIncludePrivateTags(false);
  writer.SetIncludePixelData(false);
  const Json::Value json = Write(writer);
  EXPECT_FALSE(json.isMember("0009,0010"));
  EXPECT_FALSE(json.isMember("7fe0,0010"));
  // Makes sure that the two switches leave the other attributes alone.
  EXPECT_TRUE(json.isMember("0010,0010"));
}
