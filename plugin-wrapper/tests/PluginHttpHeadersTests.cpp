// Tests of the conversions between header maps and the host's header arrays.
#include "PluginHttpHeaders.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

using namespace VelkoraPlugins;

// Sorted order matters because keys and values are two parallel arrays: the value at an index must
// belong to the key at that index, so "a" with "1" comes first although "b" was listed first.
TEST(PluginHttpHeaders, ArraysFollowTheMapsSortedOrder)
{
  const HttpHeaders headers = {{"b", "2"}, {"a", "1"}, {"c", ""}};
  PluginHttpHeaders arrays(headers);
  ASSERT_EQ(3u, arrays.GetSize());
  EXPECT_STREQ("a", arrays.GetKeys()[0]);
  EXPECT_STREQ("1", arrays.GetValues()[0]);
  EXPECT_STREQ("b", arrays.GetKeys()[1]);
  EXPECT_STREQ("2", arrays.GetValues()[1]);
  EXPECT_STREQ("c", arrays.GetKeys()[2]);
  EXPECT_STREQ("", arrays.GetValues()[2]);

  // The extra parentheses make this an object; without them C++ would read the line as a function
  // declaration.
  PluginHttpHeaders none((HttpHeaders()));
  EXPECT_EQ(0u, none.GetSize());
  EXPECT_EQ(nullptr, none.GetKeys());
  EXPECT_EQ(nullptr, none.GetValues());
}

TEST(PluginHttpHeaders, GetHttpHeadersReadsTheRequestInOrder)
{
  const char* keys[] = {"accept", "x-token", "accept"};
  const char* values[] = {"text/html", "t", "application/json"};
  VelkoraPluginHttpRequest request = {};
  request.headersCount = 3;
  request.headersKeys = keys;
  request.headersValues = values;

  // The stale entry shows that the map is emptied before it is filled, not merged.
  HttpHeaders headers = {{"stale", "entry"}};
  GetHttpHeaders(headers, request);
  const HttpHeaders expected = {{"accept", "application/json"}, {"x-token", "t"}};
  EXPECT_EQ(expected, headers) << "a repeated name keeps its last value";

  request.headersCount = 0;
  request.headersKeys = nullptr;
  request.headersValues = nullptr;
  GetHttpHeaders(headers, request);
  EXPECT_TRUE(headers.empty());

  // The arrays are still null from the step above, so only the count has changed.
  request.headersCount = 1;
  EXPECT_THROW(GetHttpHeaders(headers, request), Velkora::VelkoraException)
      << "a count without arrays is a broken record";
}
