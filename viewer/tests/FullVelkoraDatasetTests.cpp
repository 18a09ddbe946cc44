// The server's full tag JSON read by DICOM path.
#include "Loaders/FullVelkoraDataset.h"

#include "support/StructureSetTags.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace VelkoraKrale;
using namespace VelkoraKrale::TestSupport;
using Velkora::DicomPath;
using Velkora::DicomTag;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Document() nests these three tags: Sequence holds one item, its Inner holds two items, and
  // each of those holds one Leaf.
  const DicomTag Sequence(0x3006, 0x0039);
  const DicomTag Inner(0x3006, 0x0040);
  const DicomTag Leaf(0x3006, 0x0046);

  // Each member is keyed by its tag as lower-case hexadecimal "group,element". The failure cases
  // below rely on the two odd members at the end as much as on the regular ones.
  std::string Document()
  {
    Json::Value inner(Json::objectValue);
    inner["3006,0046"] = TextTag("4");
    Json::Value outer(Json::objectValue);
    // The same item is listed twice, so Inner has size 2 and index 1 is a valid step of a path.
    outer["3006,0040"] = SequenceTag({inner, inner});
    outer["3006,002a"] = TextTag("255\\0\\0");
    Json::Value root(Json::objectValue);
    root["3006,0039"] = SequenceTag({outer});
    root["0008,0060"] = TextTag("RTSTRUCT");
    // Building the dataset must accept this member, since both tests construct it from this
    // document; the error comes only when the tag is read.
    root["0028,0010"] = Json::Value(Json::objectValue); // malformed member
    root["7fe0,0010"] = Json::Value(Json::objectValue);
    // This member is complete, with Name, Type and Value, but holds no text, so it reaches a
    // different check than the empty object above.
    root["7fe0,0010"]["Name"] = "PixelData";
    root["7fe0,0010"]["Type"] = "Null";
    root["7fe0,0010"]["Value"] = Json::Value();
    return ToText(root);
  }
} // namespace

TEST(FullVelkoraDataset, ReadsTextsAndSequenceSizesAlongPaths)
{
  const FullVelkoraDataset dataset(Document());
  std::string value;
  ASSERT_TRUE(dataset.GetStringValue(value, DicomPath(DicomTag(0x0008, 0x0060))));
  EXPECT_EQ("RTSTRUCT", value);
  // Indexes count from zero: item 0 of Sequence, then item 1 of Inner, which is its second and
  // last item.
  ASSERT_TRUE(dataset.GetStringValue(value, DicomPath(Sequence, 0, Inner, 1, Leaf)));
  EXPECT_EQ("4", value);
  size_t size = 0;
  ASSERT_TRUE(dataset.GetSequenceSize(size, DicomPath(Sequence, 0, Inner)));
  EXPECT_EQ(2u, size);
  ASSERT_TRUE(dataset.GetSequenceSize(size, DicomPath(Sequence)));
  EXPECT_EQ(1u, size);

  // A tag missing at the end of a path is an ordinary answer, reported as false. A tag missing at
  // an earlier level raises instead, as the "a missing level" case shows.
  EXPECT_FALSE(dataset.GetStringValue(value, DicomPath(DicomTag(0x0010, 0x0010))));
  EXPECT_FALSE(dataset.GetSequenceSize(size, DicomPath(Sequence, 0, DicomTag(0x3006, 0x0016))));
}

TEST(FullVelkoraDataset, MalformedDocumentsAndPaths)
{
  // An empty text and a cut-off object are not valid JSON; the array, the number and the string
  // are, but their root is not an object. The constructor refuses them all with the same code.
  for (const char* text : {"", "[]", "42", "{\"a\":", "\"text\""})
  {
    EXPECT_EQ(Velkora::ErrorCode_BadFileFormat,
              GetRaisedCode([&] { FullVelkoraDataset dataset(text); }))
        << text;
  }

  const FullVelkoraDataset dataset(Document());
  std::string value;
  size_t size = 0;
  // The actions capture dataset, value and size by reference, so those locals must be declared
  // before the table and outlive it.
  struct Case
  {
    const char* what;
    std::function<void()> action;
    Velkora::ErrorCode expected;
  };
  // Sequence has a single item, so index 1 is the first one past the end. It gets its own code,
  // apart from the wrong types and missing levels, and so does the [*] level, which names no
  // single item.
  const Case cases[] = {
      {"a text read as a sequence",
       [&] { dataset.GetSequenceSize(size, DicomPath(DicomTag(0x0008, 0x0060))); },
       Velkora::ErrorCode_BadFileFormat},
      {"a sequence read as a text", [&] { dataset.GetStringValue(value, DicomPath(Sequence)); },
       Velkora::ErrorCode_BadFileFormat},
      {"a null value read as a text",
       [&] { dataset.GetStringValue(value, DicomPath(DicomTag(0x7fe0, 0x0010))); },
       Velkora::ErrorCode_BadFileFormat},
      {"a member without Name, Type, Value",
       [&] { dataset.GetStringValue(value, DicomPath(DicomTag(0x0028, 0x0010))); },
       Velkora::ErrorCode_BadFileFormat},
      {"a text as a level of the path",
       [&] { dataset.GetStringValue(value, DicomPath(DicomTag(0x0008, 0x0060), 0, Leaf)); },
       Velkora::ErrorCode_BadFileFormat},
      {"a missing level",
       [&] { dataset.GetStringValue(value, DicomPath(DicomTag(0x0008, 0x1140), 0, Leaf)); },
       Velkora::ErrorCode_BadFileFormat},
      {"an index past the end",
       [&] { dataset.GetStringValue(value, DicomPath(Sequence, 1, Leaf)); },
       Velkora::ErrorCode_ParameterOutOfRange},
      {"a universal level",
       [&] { dataset.GetStringValue(value, DicomPath::Parse("(3006,0039)[*].(3006,0046)")); },
       Velkora::ErrorCode_BadSequenceOfCalls},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, GetRaisedCode(c.action)) << c.what;
  }
}
