// Tests of route patterns: their parsing and the URIs they match.
#include "Rest/RestApiPath.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

TEST(RestApiPath, Parsing)
{
  struct Case
  {
    const char* pattern;
    std::vector<std::string> levels; // "{name}" for an argument
    bool trailing;
  };
  const Case cases[] = {
      {"/", {}, false},
      {"/*", {}, true},
      {"/a/{id}/parts", {"a", "{id}", "parts"}, false},
      {"/static/*", {"static"}, true},
      {"/a/*/b", {"a", "*", "b"}, false},
      {"/{x}/", {"{x}"}, false},
      {"/{x/y}", {"{x", "y}"}, false},
      {"/{/}", {"{", "}"}, false},
      {"/*/*", {"*"}, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    const RestApiPath path(c.pattern);
    ASSERT_EQ(c.levels.size(), path.GetLevelCount());
    EXPECT_EQ(c.trailing, path.IsUniversalTrailing());
    for (size_t i = 0; i < c.levels.size(); i++)
    {
      if (path.IsWildcardLevel(i))
      {
        EXPECT_EQ(c.levels[i], "{" + path.GetWildcardName(i) + "}");
        EXPECT_EQ(ErrorCode_BadParameterType, GetRaisedCode([&] { path.GetLevelName(i); }));
      }
      else
      {
        EXPECT_EQ(c.levels[i], path.GetLevelName(i));
        EXPECT_EQ(ErrorCode_BadParameterType, GetRaisedCode([&] { path.GetWildcardName(i); }));
      }
    }
    const size_t beyond = c.levels.size();
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { path.IsWildcardLevel(beyond); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { path.GetLevelName(beyond); }));
  }

  for (const char* bad : {"", "a", "a/b", "//", "/a//b", "/{}", "/a/{}/b"})
  {
    EXPECT_EQ(ErrorCode_UriSyntax, GetRaisedCode([&] { RestApiPath path(bad); })) << bad;
  }
}

TEST(RestApiPath, Matching)
{
  struct Case
  {
    const char* pattern;
    const char* uri;
    bool matches;
    HttpToolbox::Arguments arguments;
    std::vector<std::string> trailing;
  };
  const Case cases[] = {
      {"/", "/", true, {}, {}},
      {"/", "/a", false, {}, {}},
      {"/*", "/", true, {}, {}},
      {"/*", "/a/b", true, {}, {"a", "b"}},
      {"/a/{x}/c", "/a/1/c", true, {{"x", "1"}}, {}},
      {"/a/{x}/c", "/a/1/c/", true, {{"x", "1"}}, {}},
      {"/a/{x}/c", "/a/1", false, {}, {}},
      {"/a/{x}/c", "/a/1/c/d", false, {}, {}},
      {"/a/{x}/c", "/A/1/c", false, {}, {}},
      {"/a/*", "/a", true, {}, {}},
      {"/a/*", "/a/b", true, {}, {"b"}},
      {"/a/*", "/a/b/c", true, {}, {"b", "c"}},
      {"/a/*", "/b", false, {}, {}},
      {"/{x}/{y}/*", "/1/2/3", true, {{"x", "1"}, {"y", "2"}}, {"3"}},
      {"/a/*/b", "/a/*/b", true, {}, {}},
      {"/a/*/b", "/a/x/b", false, {}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.uri);
    const RestApiPath path(c.pattern);
    HttpToolbox::Arguments arguments = {{"stale", ""}};
    std::vector<std::string> trailing = {"stale"};
    ASSERT_EQ(c.matches, path.Match(arguments, trailing, c.uri));
    if (c.matches)
    {
      EXPECT_EQ(c.arguments, arguments);
      EXPECT_EQ(c.trailing, trailing);
    }
  }

  const RestApiPath path("/a/{x}");
  EXPECT_TRUE(path.Match(std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(path.Match(std::vector<std::string>{"a"}));
  HttpToolbox::Arguments arguments;
  std::vector<std::string> trailing;
  EXPECT_EQ(ErrorCode_UriSyntax, GetRaisedCode([&] { path.Match(arguments, trailing, "a/b"); }));
}
