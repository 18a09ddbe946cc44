// Tests of DICOM tags: ordering, text forms, parsing and the module tag lists.
#include "DicomFormat/DicomTag.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

TEST(DicomTagTest, OrderIsByGroupThenElement)
{
  const DicomTag a(0x0008, 0xffff);
  const DicomTag b(0x0010, 0x0000);
  const DicomTag c(0x0010, 0x0001);

  EXPECT_TRUE(a < b && b < c && a < c);
  EXPECT_TRUE(c > a && b >= a && b <= b && b >= b);
  EXPECT_FALSE(b < b || b > b || a > b || c <= b);
  EXPECT_TRUE(b == DicomTag(0x0010, 0x0000) && a != b);

  const std::set<DicomTag> ordered = {c, a, b, a};
  EXPECT_EQ((std::vector<DicomTag>{a, b, c}),
            std::vector<DicomTag>(ordered.begin(), ordered.end()));
}

TEST(DicomTagTest, PrivateTagsHaveAnOddGroup)
{
  EXPECT_TRUE(DicomTag(0x0009, 0x0010).IsPrivate());
  EXPECT_FALSE(DicomTag(0x0008, 0x0010).IsPrivate());
  EXPECT_TRUE(DicomTag(0xffff, 0x0000).IsPrivate());
}

TEST(DicomTagTest, FormatsInLowerCaseHexadecimal)
{
  EXPECT_EQ("7fe0,0010", DICOM_TAG_PIXEL_DATA.Format());
  EXPECT_EQ("3004,000c", DICOM_TAG_GRID_FRAME_OFFSET_VECTOR.Format());
  EXPECT_EQ("0000,0000", DicomTag(0, 0).Format());
  EXPECT_EQ("ffff,ffff", DicomTag(0xffff, 0xffff).Format());

  std::ostringstream s;
  s << DICOM_TAG_PIXEL_DATA;
  EXPECT_EQ("(7fe0,0010)", s.str());
}

TEST(DicomTagTest, StreamFormKeepsTheStreamFlags)
{
  std::ostringstream s;
  s << std::uppercase << std::showbase << std::left << std::hex << std::setfill('*')
    << DicomTag(0x00ab, 0x000c) << " " << 255 << " " << std::setw(4) << 1;
  EXPECT_EQ("(00ab,000c) 0XFF 0X1*", s.str());
}

TEST(DicomTagTest, ParseHexadecimalAcceptsOnlyThreeForms)
{
  struct Case
  {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"7FE0,0010", true},    {"7fe0-0010", true},   {"7fe00010", true},   {"7Fe0,001F", true},
      {"(7fe0,0010)", false}, {"7fe0,010", false},   {"7fe0 0010", false}, {"7fe0,00100", false},
      {"7fe0;0010", false},   {"7fg0,0010", false},  {"", false},          {"7fe0,001", false},
      {" 7fe0,0010", false},  {"7fe0,0010 ", false}, {"0x7fe0010", false}, {"7fe0,-010", false},
      {"7fe0,+010", false},
  };

  for (const Case& c : cases)
  {
    DicomTag tag(0x1234, 0x5678);
    EXPECT_EQ(c.accepted, DicomTag::ParseHexadecimal(tag, c.text)) << c.text;
    if (c.accepted)
    {
      EXPECT_EQ(0x7fe0, tag.GetGroup()) << c.text;
      EXPECT_EQ(c.text[8] == 'F' ? 0x001f : 0x0010, tag.GetElement()) << c.text;
    }
    else
    {
      EXPECT_EQ(DicomTag(0x1234, 0x5678), tag) << "left unchanged: " << c.text;
    }
  }

  DicomTag tag(1, 2);
  EXPECT_FALSE(DicomTag::ParseHexadecimal(tag, nullptr));
}

TEST(DicomTagTest, FormatParsesBack)
{
  for (const DicomTag& original :
       {DICOM_TAG_PATIENT_NAME, DICOM_TAG_CURRENT_REQUESTED_PROCEDURE_EVIDENCE_SEQUENCE,
        DicomTag(0xfffa, 0xfffa), DicomTag(0x0001, 0xabcd)})
  {
    DicomTag parsed(0, 0);
    ASSERT_TRUE(DicomTag::ParseHexadecimal(parsed, original.Format().c_str()));
    EXPECT_EQ(original, parsed);
  }
}

TEST(DicomTagTest, NamedTagsUsedByTheViewer)
{
  const std::map<std::string, DicomTag> expected = {
      {"0008,0016", DICOM_TAG_SOP_CLASS_UID},
      {"0020,0032", DICOM_TAG_IMAGE_POSITION_PATIENT},
      {"0020,0037", DICOM_TAG_IMAGE_ORIENTATION_PATIENT},
      {"0028,0030", DICOM_TAG_PIXEL_SPACING},
      {"0028,0009", DICOM_TAG_FRAME_INCREMENT_POINTER},
      {"3004,000c", DICOM_TAG_GRID_FRAME_OFFSET_VECTOR},
      {"3004,000e", DICOM_TAG_DOSE_GRID_SCALING},
      {"3006,0050", DICOM_TAG_CONTOUR_DATA},
      {"3006,00c2", DICOM_TAG_RELATED_FRAME_OF_REFERENCE_UID},
      {"0040,a375", DICOM_TAG_CURRENT_REQUESTED_PROCEDURE_EVIDENCE_SEQUENCE},
      {"0028,1053", DICOM_TAG_RESCALE_SLOPE},
      {"0004,1511", DICOM_TAG_REFERENCED_SOP_INSTANCE_UID_IN_FILE},
  };
  for (const auto& item : expected)
  {
    EXPECT_EQ(item.first, item.second.Format());
  }
}

TEST(DicomTagTest, ModuleTagLists)
{
  struct Case
  {
    DicomModule module;
    size_t count;
    DicomTag member;
  };
  const Case cases[] = {
      {DicomModule_Patient, 24, DICOM_TAG_PATIENT_NAME},
      {DicomModule_Study, 17, DICOM_TAG_STUDY_INSTANCE_UID},
      {DicomModule_Series, 27, DICOM_TAG_SERIES_INSTANCE_UID},
      {DicomModule_Instance, 22, DicomTag(0xfffa, 0xfffa)},
  };

  std::set<DicomTag> all;
  size_t total = 0;
  for (const Case& c : cases)
  {
    std::set<DicomTag> tags;
    DicomTag::AddTagsForModule(tags, c.module);
    EXPECT_EQ(c.count, tags.size()) << c.module;
    EXPECT_EQ(1u, tags.count(c.member)) << c.module;

    DicomTag::AddTagsForModule(all, c.module);
    total += c.count;
  }
  EXPECT_EQ(total, all.size()) << "no tag belongs to two modules";

  std::set<DicomTag> kept = {DicomTag(0x0001, 0x0001)};
  DicomTag::AddTagsForModule(kept, DicomModule_Study);
  EXPECT_EQ(18u, kept.size()) << "the set is added to, not cleared";

  std::set<DicomTag> untouched;
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { DicomTag::AddTagsForModule(untouched, DicomModule_Image); }));
  EXPECT_EQ(
      ErrorCode_ParameterOutOfRange,
      GetRaisedCode([&] { DicomTag::AddTagsForModule(untouched, static_cast<DicomModule>(-1)); }));
  EXPECT_TRUE(untouched.empty());
}
