// Tests of paths to nested DICOM attributes: building, accessors, text form, matching.
#include "DicomFormat/DicomPath.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // The code and details of the exception that Parse raises on `text`.
  void ExpectParseFailure(ErrorCode expectedCode, const std::string& expectedDetails,
                          const std::string& text)
  {
    try
    {
      DicomPath::Parse(text);
      ADD_FAILURE() << "parsed: " << text;
    }
    catch (const VelkoraException& e)
    {
      EXPECT_EQ(expectedCode, e.GetErrorCode()) << text;
      EXPECT_EQ(expectedDetails, e.GetDetails()) << text;
    }
  }
} // namespace

TEST(DicomPathTest, ConstructorsBuildIndexedPrefixesOutermostFirst)
{
  const DicomTag a(0x0008, 0x1115), b(0x0008, 0x1140), c(0x0008, 0x2112);
  const DicomTag final = DICOM_TAG_REFERENCED_SOP_INSTANCE_UID;

  const DicomPath paths[] = {DicomPath(final), DicomPath(a, 1, final), DicomPath(a, 1, b, 2, final),
                             DicomPath(a, 1, b, 2, c, 3, final),
                             DicomPath({a, b, c}, {1, 2, 3}, final)};
  const size_t lengths[] = {0, 1, 2, 3, 3};
  const DicomTag tags[] = {a, b, c};

  for (size_t i = 0; i < 5; i++)
  {
    const DicomPath& path = paths[i];
    ASSERT_EQ(lengths[i], path.GetPrefixLength());
    EXPECT_EQ(final, path.GetFinalTag());
    EXPECT_FALSE(path.HasUniversal());
    for (size_t level = 0; level < path.GetPrefixLength(); level++)
    {
      EXPECT_EQ(tags[level], path.GetPrefixTag(level));
      EXPECT_EQ(level + 1, path.GetPrefixIndex(level));
      EXPECT_FALSE(path.IsPrefixUniversal(level));
    }
  }

  EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { DicomPath({a, b}, {1}, final); }));
}

TEST(DicomPathTest, LevelsAndUniversalItems)
{
  DicomPath path(DICOM_TAG_REFERENCED_SOP_INSTANCE_UID);
  path.AddUniversalTagToPrefix(DICOM_TAG_REFERENCED_SERIES_SEQUENCE);
  path.AddIndexedTagToPrefix(DICOM_TAG_REFERENCED_IMAGE_SEQUENCE, 4);

  EXPECT_TRUE(path.HasUniversal());
  EXPECT_TRUE(path.IsPrefixUniversal(0));
  EXPECT_EQ(4u, path.GetPrefixIndex(1));
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { path.GetPrefixIndex(0); }));

  for (size_t level : {size_t(2), size_t(100)})
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { path.GetPrefixTag(level); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { path.GetPrefixIndex(level); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { path.IsPrefixUniversal(level); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { path.SetPrefixIndex(level, 0); }));
  }

  path.SetPrefixIndex(0, 7);
  EXPECT_FALSE(path.HasUniversal());
  EXPECT_EQ(7u, path.GetPrefixIndex(0));
  EXPECT_EQ("(0008,1115)[7].(0008,1140)[4].(0008,1155)", path.Format());
}

TEST(DicomPathTest, ParseAcceptsTheWrittenVariantsOfOnePath)
{
  const DicomPath expected(DICOM_TAG_REFERENCED_SERIES_SEQUENCE, 0,
                           DICOM_TAG_REFERENCED_SOP_INSTANCE_UID);
  const char* variants[] = {
      "(0008,1115)[0].(0008,1155)",     "0008,1115[0].0008,1155",
      "(0008,1115)[ 0 ].(0008,1155)",   "00081115[0].00081155",
      " 0008-1115 [ +0 ] . 0008,1155 ", "(0008,1115)[-0].(0008,1155)",
      "(0008,1115)[000].(0008,1155)",
  };
  for (const char* text : variants)
  {
    const DicomPath path = DicomPath::Parse(text);
    EXPECT_EQ(expected.Format(), path.Format()) << text;
  }
}

TEST(DicomPathTest, FormatAndParseAreInverses)
{
  const char* texts[] = {
      "(7fe0,0010)",
      "(0008,1115)[2].(0008,1155)",
      "(0008,1115)[*].(0008,1155)",
      "(0008,1115)[*].(0008,1140)[2147483647].(0040,a375)[0].(0008,1155)",
  };
  for (const char* text : texts)
  {
    EXPECT_EQ(text, DicomPath::Parse(text).Format());
  }

  EXPECT_EQ("(0008,1115)[2].(0008,1155)", DicomPath::Parse("0008,1115[2].0008,1155").Format());

  const DicomPath universal = DicomPath::Parse("(0008,1115)[*].(0008,1155)");
  EXPECT_TRUE(universal.HasUniversal());
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { universal.GetPrefixIndex(0); }));
}

TEST(DicomPathTest, ParseFailuresGiveTheirCodeAndText)
{
  struct Case
  {
    const char* text;
    ErrorCode code;
    const char* details;
  };
  const Case cases[] = {
      {"", ErrorCode_UnknownDicomTag, "Cannot parse tag without DCMTK: "},
      {"PatientName", ErrorCode_UnknownDicomTag, "Cannot parse tag without DCMTK: PatientName"},
      {"(7fe0,001)", ErrorCode_UnknownDicomTag, "Cannot parse tag: (7fe0,001)"},
      {"()", ErrorCode_UnknownDicomTag, "Cannot parse tag: ()"},
      {"(", ErrorCode_UnknownDicomTag, "Cannot parse tag without DCMTK: ("},
      {"0008,1115.0008,1155", ErrorCode_ParameterOutOfRange,
       "Parent path doesn't contain an index"},
      {"[0].0008,1155", ErrorCode_ParameterOutOfRange, "Parent path doesn't contain a tag"},
      {"0008,1115[.0008,1155", ErrorCode_ParameterOutOfRange,
       "Parent path doesn't contain the end of the index"},
      {"0008,1115[0.0008,1155", ErrorCode_ParameterOutOfRange,
       "Parent path doesn't contain the end of the index"},
      {"0008,1115[abc].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [abc]"},
      {"0008,1115[].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: []"},
      {"0008,1115[ 1 2 ].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [1 2 ]"},
      {"0008,1115[0x1].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [0x1]"},
      {"0008,1115[2147483648].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [2147483648]"},
      {"0008,1115[99999999999999999999].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [99999999999999999999]"},
      {"0008,1115[+].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [+]"},
      {"0008,1115[-1].0008,1155", ErrorCode_ParameterOutOfRange,
       "Negative index in parent path: -1"},
      {"0008,1115[-2147483648].0008,1155", ErrorCode_ParameterOutOfRange,
       "Negative index in parent path: -2147483648"},
      {"0008,1115[**].0008,1155", ErrorCode_ParameterOutOfRange,
       "Not a valid index in parent path: [**]"},
      {"(0008,1115[0].0008,1155", ErrorCode_UnknownDicomTag,
       "Cannot parse tag without DCMTK: (0008,1115"},
      {"0008,1115[0].", ErrorCode_UnknownDicomTag, "Cannot parse tag without DCMTK: "},
      {".0008,1155", ErrorCode_ParameterOutOfRange, "Parent path doesn't contain an index"},
      {"0008,1115[0]x.0008,1155", ErrorCode_ParameterOutOfRange,
       "Parent path doesn't contain the end of the index"},
  };

  for (const Case& c : cases)
  {
    ExpectParseFailure(c.code, c.details, c.text);
  }
}

TEST(DicomPathTest, PatternsMatchTheirPathsAndWhatIsNestedInside)
{
  struct Case
  {
    const char* pattern;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {"(0008,1115)[*].(0008,1155)", "(0008,1115)[5].(0008,1155)", true},
      {"(0008,1115)[*].(0008,1155)", "(0008,1115)[5].(0008,1150)", false},
      {"(0008,1115)[5].(0008,1155)", "(0008,1115)[5].(0008,1155)", true},
      {"(0008,1115)[4].(0008,1155)", "(0008,1115)[5].(0008,1155)", false},
      {"(0008,1115)[*].(0008,1140)", "(0008,1115)[3].(0008,1140)[0].(0008,1155)", true},
      {"(0008,1115)[*].(0008,1141)", "(0008,1115)[3].(0008,1140)[0].(0008,1155)", false},
      {"(0008,1115)", "(0008,1115)[3].(0008,1155)", true},
      {"(0008,1155)", "(0008,1155)", true},
      {"(0008,1115)[*].(0008,1155)", "(0008,1155)", false},
      {"(0008,1116)[*].(0008,1155)", "(0008,1115)[5].(0008,1155)", false},
  };

  for (const Case& c : cases)
  {
    const DicomPath pattern = DicomPath::Parse(c.pattern);
    const DicomPath path = DicomPath::Parse(c.path);
    EXPECT_EQ(c.match, DicomPath::IsMatch(pattern, path)) << c.pattern << " / " << c.path;

    std::vector<DicomTag> tags;
    std::vector<size_t> indexes;
    for (size_t level = 0; level < path.GetPrefixLength(); level++)
    {
      tags.push_back(path.GetPrefixTag(level));
      indexes.push_back(path.GetPrefixIndex(level));
    }
    EXPECT_EQ(c.match, DicomPath::IsMatch(pattern, tags, indexes, path.GetFinalTag()))
        << c.pattern << " / " << c.path;
  }
}

TEST(DicomPathTest, MatchRefusesUniversalPathsAndMismatchedParts)
{
  const DicomPath pattern = DicomPath::Parse("(0008,1115)[*].(0008,1155)");
  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&] { DicomPath::IsMatch(pattern, pattern); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [&]
                {
                  DicomPath::IsMatch(pattern, {DICOM_TAG_REFERENCED_SERIES_SEQUENCE}, {},
                                     DICOM_TAG_REFERENCED_SOP_INSTANCE_UID);
                }));
}
