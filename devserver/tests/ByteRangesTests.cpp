// Tests of ByteRanges: the ranges a client asks for, coalesced so that no byte is sent twice.
#include "http/ByteRanges.h"

#include "common/HttpError.h"

#include <gtest/gtest.h>

using namespace KraleDevServer;

TEST(ByteRanges, OverlappingRangesAreSentOnce)
{
  struct Case
  {
    const char* header;
    ByteRanges::Ranges expected;
  };
  const Case cases[] = {
      {"bytes=0-", {{0, 99}}},
      {"bytes=0-,0-,0-,0-,0-,0-,0-,0-", {{0, 99}}},
      {"bytes=0-9,5-14", {{0, 14}}},
      {"bytes=0-9,10-19", {{0, 19}}},
      {"bytes=-10,0-", {{0, 99}}},
      {"bytes=0-9,20-29,5-25", {{0, 29}}},
      {"bytes=50-59,0-9,55-70", {{0, 9}, {50, 70}}},
      // Apart: as asked, in the client's order.
      {"bytes=20-29,0-9", {{20, 29}, {0, 9}}},
      {"bytes=0-9,20-29,-5", {{0, 9}, {20, 29}, {95, 99}}},
  };
  for (const Case& c : cases)
  {
    ByteRanges::Ranges ranges;
    ASSERT_TRUE(ByteRanges::Parse(ranges, c.header, 100)) << c.header;
    EXPECT_EQ(c.expected, ranges) << c.header;
  }
}

TEST(ByteRanges, TheBodyOfEightWholeRangesIsTheBodyOnce)
{
  const std::string body(1000, 'x');
  ByteRanges::Ranges ranges;
  ASSERT_TRUE(ByteRanges::Parse(ranges, "bytes=0-,0-,0-,0-,0-,0-,0-,0-", body.size()));
  std::string type = "application/octet-stream";
  EXPECT_EQ(body, ByteRanges::Extract(type, ranges, body));
  EXPECT_EQ("application/octet-stream", type);
}

TEST(ByteRanges, MalformedAndUnsatisfiableRanges)
{
  ByteRanges::Ranges ranges;
  EXPECT_FALSE(ByteRanges::Parse(ranges, "items=0-1", 100));
  EXPECT_FALSE(ByteRanges::Parse(ranges, "bytes=5-1", 100));
  EXPECT_FALSE(ByteRanges::Parse(ranges, "bytes=a-b", 100));
  EXPECT_THROW(ByteRanges::Parse(ranges, "bytes=200-300", 100), HttpError);
  EXPECT_THROW(ByteRanges::Parse(ranges, "bytes=0-1,2-3,4-5,6-7,8-9,10-11,12-13,14-15,16-17", 100),
               HttpError);
}
