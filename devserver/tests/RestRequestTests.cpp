// Tests of RestRequest: how request targets are split and decoded.
#include "http/RestRequest.h"

#include "common/HttpError.h"

#include <gtest/gtest.h>

using namespace KraleDevServer;

TEST(RestRequest, SegmentsAreDecodedOneByOne)
{
  // An encoded "/" stays inside its segment: it can never add a level to the path.
  const RestRequest request("GET", "/instances/..%2f..%2fetc%2fpasswd/tags");
  // Splitting has to come before decoding. Decoded first, this target would fall into six
  // segments: "instances", "..", "..", "etc", "passwd" and "tags".
  ASSERT_EQ(3u, request.GetSegments().size());
  EXPECT_EQ("../../etc/passwd", request.GetSegments()[1]);
  EXPECT_EQ("tags", request.GetSegments()[2]);
}

TEST(RestRequest, EmptySegmentsAreDropped)
{
  const RestRequest request("GET", "//series///abc/");
  EXPECT_EQ(std::vector<std::string>({"series", "abc"}), request.GetSegments());
  // The path has to agree with the segments, with single slashes and none at the end; without
  // segments it is still "/".
  EXPECT_EQ("/series/abc", request.GetPath());
  EXPECT_EQ("/", RestRequest("GET", "/").GetPath());
}

TEST(RestRequest, Arguments)
{
  // A repeated name keeps its values in query order, "+" becomes a blank and "%41" becomes "A". A
  // name without "=" counts as present with an empty value, and the nameless "=v" must not make
  // the request fail.
  const RestRequest request("GET", "/x?ignore-length=3006-0050&a=1+2&a=%41&flag&=v");
  EXPECT_TRUE(request.HasArgument("flag"));
  EXPECT_FALSE(request.HasArgument("b"));
  EXPECT_EQ(std::vector<std::string>({"1 2", "A"}), request.GetArgumentValues("a"));
  EXPECT_EQ(std::vector<std::string>({"3006-0050"}), request.GetArgumentValues("ignore-length"));
  EXPECT_EQ("", request.GetArgumentValues("flag")[0]);
}

TEST(RestRequest, PlusInThePathStaysAPlus)
{
  // Only form-encoded queries use "+" for a blank.
  EXPECT_EQ("a+b", RestRequest("GET", "/a+b").GetSegments()[0]);
}

TEST(RestRequest, MalformedTargetsAreBadRequests)
{
  // In order: no target, no leading slash, a cut escape, a wrong hexadecimal digit, an encoded
  // NUL, and a wrong digit in the query.
  const char* targets[] = {"", "instances", "/a%2", "/a%zz", "/a%00b", "/x?a=%g1"};
  for (const char* target : targets)
  {
    SCOPED_TRACE(target);
    try
    {
      RestRequest request("GET", target);
      // FAIL returns from the test, so the first accepted target ends the loop; the trace names
      // it.
      FAIL();
    }
    catch (const HttpError& error)
    {
      EXPECT_EQ(400, error.GetStatus());
    }
  }
}

TEST(RestRequest, HeaderNamesIgnoreCase)
{
  RestRequest request("GET", "/");
  request.SetHeader("Accept-Encoding", "gzip");
  request.SetHeader("ACCEPT", "image/png");
  EXPECT_EQ("gzip", request.GetHeader("accept-encoding"));
  EXPECT_EQ("image/png", request.GetHeader("Accept"));
  // The map itself has to find the lower-case name, although the header was set as "ACCEPT".
  EXPECT_EQ(1u, request.GetHeaders().count("accept"));
}
