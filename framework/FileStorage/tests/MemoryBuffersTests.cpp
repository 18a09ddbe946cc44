// Tests of the two memory buffers and of the attachment record.
#include "FileStorage/FileInfo.h"
#include "FileStorage/MallocMemoryBuffer.h"
#include "FileStorage/StringMemoryBuffer.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Checks who owns the bytes of the two buffers, which ranges they accept, and when FileInfo may
  // be queried. CountingFree counts its calls in freeCalls, so that the release of a block can be
  // observed; the test that uses it sets the counter to 0 first. Content looks into a buffer
  // without emptying it, unlike MoveToString.
  int freeCalls = 0;

  void CountingFree(void* p)
  {
    freeCalls++;
    free(p);
  }

  void* Allocate(const char* text)
  {
    // There is no room for a terminating zero, so the length must be passed along with the block.
    void* p = malloc(strlen(text));
    memcpy(p, text, strlen(text));
    return p;
  }

  std::string Content(const IMemoryBuffer& buffer)
  {
    // An empty buffer returns a null pointer, which the string constructor must not be given.
    return buffer.GetSize() == 0
               ? std::string()
               : std::string(static_cast<const char*>(buffer.GetData()), buffer.GetSize());
  }
} // namespace

TEST(StringMemoryBuffer, CopiesRangesAndRefusesReversedOnes)
{
  const std::string source = "0123456789";
  struct Case
  {
    size_t start;
    size_t end;
    const char* expected;
    ErrorCode raised;
  };
  // With 10 bytes, {8, 100} is cut to two, {10, 10} starts right at the size and is merely empty,
  // and {11, 12} starts beyond it and is refused.
  const Case cases[] = {
      {2, 5, "234", ErrorCode_Success},          {0, 10, "0123456789", ErrorCode_Success},
      {8, 100, "89", ErrorCode_Success},         {10, 10, "", ErrorCode_Success},
      {5, 4, "", ErrorCode_ParameterOutOfRange}, {11, 12, "", ErrorCode_ParameterOutOfRange},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    std::unique_ptr<IMemoryBuffer> buffer;
    EXPECT_EQ(c.raised,
              GetRaisedCode(
                  [&] { buffer = StringMemoryBuffer::CreateFromCopy(source, c.start, c.end); }));
    // The pointer is still null if the creation raised, as the assignment never happened.
    if (buffer != nullptr)
    {
      EXPECT_EQ(c.expected, Content(*buffer));
    }
  }

  std::string swapped = "abc";
  std::unique_ptr<IMemoryBuffer> buffer = StringMemoryBuffer::CreateFromSwap(swapped);
  EXPECT_TRUE(swapped.empty());
  // The old text must be replaced, and the checks below show that it does not end up in the buffer
  // either.
  std::string target = "old";
  buffer->MoveToString(target);
  EXPECT_EQ("abc", target);
  EXPECT_EQ(0u, buffer->GetSize());
  EXPECT_EQ(nullptr, buffer->GetData());
}

TEST(MallocMemoryBuffer, GivesItsBytesBackExactlyOnce)
{
  freeCalls = 0;
  {
    MallocMemoryBuffer buffer;
    buffer.Assign(Allocate("hello"), 5, CountingFree);
    std::string target;
    buffer.MoveToString(target);
    EXPECT_EQ("hello", target);
    // The block is freed as soon as its bytes have moved out, without waiting for the destructor.
    EXPECT_EQ(1, freeCalls);
    EXPECT_EQ(0u, buffer.GetSize());
    EXPECT_EQ(nullptr, buffer.GetData());

    buffer.Assign(Allocate("a"), 1, CountingFree);
    buffer.Assign(Allocate("b"), 1, CountingFree); // Releases "a"
    EXPECT_EQ(2, freeCalls);
    EXPECT_EQ("b", Content(buffer));
  }
  EXPECT_EQ(3, freeCalls); // The destructor gives back "b"

  MallocMemoryBuffer buffer;
  EXPECT_EQ(ErrorCode_NullPointer, GetRaisedCode([&] { buffer.Assign(nullptr, 3, CountingFree); }));
  void* p = Allocate("x");
  // Written out instead of using GetRaisedCode, because the details of the exception are checked
  // too.
  try
  {
    buffer.Assign(p, 1, nullptr);
    FAIL();
  }
  catch (const VelkoraException& e)
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, e.GetErrorCode());
    EXPECT_STREQ("No valid free() function provided", e.GetDetails());
  }
  // An Assign that raises does not take the block over, so it must be freed here.
  free(p);
  // A null block of size 0 needs no free function, and it adds no call to the count.
  buffer.Assign(nullptr, 0, nullptr);
  EXPECT_EQ(3, freeCalls);
}

TEST(FileInfo, InvalidRecordsRefuseEveryGetter)
{
  const FileInfo invalid;
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { invalid.GetUuid(); }));
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { invalid.GetCompressedSize(); }));
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { invalid.GetCompressionType(); }));

  // Without compression arguments, the compressed size and MD5 repeat the uncompressed ones.
  const FileInfo plain("u", FileContentType_Dicom, 10, "md5");
  EXPECT_TRUE(plain.IsValid());
  EXPECT_EQ(CompressionType_None, plain.GetCompressionType());
  EXPECT_EQ(10u, plain.GetCompressedSize());
  EXPECT_EQ("md5", plain.GetCompressedMD5());
  EXPECT_EQ(FileContentType_Dicom, plain.GetContentType());

  // The two sides differ (10 and "a" against 4 and "b"), so a getter that returned the wrong side
  // would show.
  const FileInfo zipped("u", FileContentType_DicomAsJson, 10, "a", CompressionType_ZlibWithSize, 4,
                        "b");
  EXPECT_EQ(10u, zipped.GetUncompressedSize());
  EXPECT_EQ("a", zipped.GetUncompressedMD5());
  EXPECT_EQ(4u, zipped.GetCompressedSize());
  EXPECT_EQ("b", zipped.GetCompressedMD5());
}
