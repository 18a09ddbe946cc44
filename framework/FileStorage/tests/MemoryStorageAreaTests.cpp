// Tests of the storage area in memory.
#include "FileStorage/MemoryStorageArea.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Checks how the storage area in memory copies, refuses, cuts out and logs attachments. Its keys
  // are plain strings such as "a", with no need for a UUID. The fixture adds nothing to its base
  // class, whose info_ holds the logged text, and ReadRange turns the returned buffer into a
  // string to compare. Each test builds its own area, so none depends on another.
  class MemoryStorageAreaTest : public TestSupport::LogCaptureTest
  {
  };

  std::string ReadRange(MemoryStorageArea& area, const std::string& uuid, uint64_t start,
                        uint64_t end)
  {
    std::string content;
    area.ReadRange(uuid, FileContentType_Dicom, start, end)->MoveToString(content);
    return content;
  }
} // namespace

TEST_F(MemoryStorageAreaTest, StoresCopiesUnderUniqueKeys)
{
  MemoryStorageArea area;
  std::string source = "hello";
  area.Create("a", source.data(), source.size(), FileContentType_Dicom);
  // Changing the source after Create shows that the area holds a copy of the bytes.
  source[0] = 'J';
  std::string content;
  area.Read("a", FileContentType_Dicom)->MoveToString(content);
  EXPECT_EQ("hello", content);

  EXPECT_EQ(ErrorCode_InternalError,
            GetRaisedCode([&] { area.Create("a", "x", 1, FileContentType_Dicom); }));
  // Null data is an error only with a size above 0; with size 0, as in the next call, it makes an
  // empty attachment.
  EXPECT_EQ(ErrorCode_NullPointer,
            GetRaisedCode([&] { area.Create("b", nullptr, 1, FileContentType_Dicom); }));
  area.Create("empty", nullptr, 0, FileContentType_Dicom);
  EXPECT_EQ(0u, area.Read("empty", FileContentType_Dicom)->GetSize());

  area.Remove("a", FileContentType_Dicom);
  // Removing a missing key is silent, whereas reading one raises.
  area.Remove("a", FileContentType_Dicom);
  EXPECT_EQ(ErrorCode_InexistentFile,
            GetRaisedCode([&] { area.Read("a", FileContentType_Dicom); }));
}

TEST_F(MemoryStorageAreaTest, ReadRangeRules)
{
  MemoryStorageArea area;
  area.Create("a", "0123456789", 10, FileContentType_Dicom);
  EXPECT_EQ("234", ReadRange(area, "a", 2, 5));
  EXPECT_EQ("0123456789", ReadRange(area, "a", 0, 10));
  EXPECT_EQ("", ReadRange(area, "missing", 3, 3)); // No lookup for an empty range
  EXPECT_EQ(ErrorCode_BadRange, GetRaisedCode([&] { ReadRange(area, "a", 5, 4); }));
  // The end is exclusive, so 10 is the highest one for ten bytes; 11 is refused and not cut.
  EXPECT_EQ(ErrorCode_BadRange, GetRaisedCode([&] { ReadRange(area, "a", 5, 11); }));
  EXPECT_EQ(ErrorCode_InexistentFile, GetRaisedCode([&] { ReadRange(area, "missing", 0, 1); }));
  EXPECT_TRUE(area.HasReadRange());
}

TEST_F(MemoryStorageAreaTest, LogsTypesAsNumbersAndSizesInMegabytes)
{
  Logging::EnableInfoLevel(true);
  MemoryStorageArea area;
  area.Create("a", "x", 1, FileContentType_DicomAsJson);
  area.Read("a", FileContentType_DicomAsJson);
  // The type given here differs from that of Create, and the log shows this one, as 1.
  area.Remove("a", FileContentType_Dicom);
  const std::string log = info_.str();
  // A single byte gives 1 / 1048576 + 1 = 1MB.
  EXPECT_NE(std::string::npos, log.find("Creating attachment \"a\" of \"2\" type (size: 1MB)"));
  EXPECT_NE(std::string::npos, log.find("Reading attachment \"a\" of \"2\" content type"));
  EXPECT_NE(std::string::npos, log.find("Deleting attachment \"a\" of type 1"));
}
