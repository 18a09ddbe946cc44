// Tests of the HTTP toolbox: GET arguments, query strings, cookies and quote removal.
#include "Http/HttpToolbox.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  typedef HttpToolbox::GetArguments Pairs;
} // namespace

TEST(HttpToolboxParseGetArguments, Table)
{
  struct Case
  {
    const char* query;
    Pairs expected;
  };
  const Case cases[] = {
      {"a=1&b&c=x=y", {{"a", "1"}, {"b", ""}, {"c", "x=y"}}},
      {"", {{"", ""}}},
      {"a=1&", {{"a", "1"}, {"", ""}}},
      {"&a", {{"", ""}, {"a", ""}}},
      {"a&&b", {{"a", ""}, {"", ""}, {"b", ""}}},
      {"=v&a=", {{"", "v"}, {"a", ""}}},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
      {"x=%20+y", {{"x", "%20+y"}}},
  };
  for (const Case& c : cases)
  {
    Pairs result = {{"kept", "first"}};
    HttpToolbox::ParseGetArguments(result, c.query);
    Pairs expected = {{"kept", "first"}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, result) << c.query;
  }
}

TEST(HttpToolboxParseGetQuery, PathAndArguments)
{
  struct Case
  {
    const char* uri;
    std::vector<std::string> components;
    Pairs arguments;
  };
  const Case cases[] = {
      {"/a/b?x=1", {"a", "b"}, {{"x", "1"}}},
      {"/a/b", {"a", "b"}, {}},
      {"/?", {}, {{"", ""}}},
      {"/a?x=1?y=2&z", {"a"}, {{"x", "1?y=2"}, {"z", ""}}},
      {"/a/?b/c", {"a"}, {{"b/c", ""}}},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> components = {"stale"};
    Pairs arguments = {{"stale", ""}};
    HttpToolbox::ParseGetQuery(components, arguments, c.uri);
    EXPECT_EQ(c.components, components) << c.uri;
    EXPECT_EQ(c.arguments, arguments) << c.uri;
  }

  for (const char* bad : {"", "a?x", "//a?x", "?x"})
  {
    std::vector<std::string> components;
    Pairs arguments;
    EXPECT_EQ(ErrorCode_UriSyntax,
              GetRaisedCode([&] { HttpToolbox::ParseGetQuery(components, arguments, bad); }))
        << bad;
  }
}

TEST(HttpToolboxGetArgument, FirstPairOrDefault)
{
  const Pairs pairs = {{"a", "1"}, {"b", ""}, {"a", "2"}};
  EXPECT_EQ("1", HttpToolbox::GetArgument(pairs, "a", "d"));
  EXPECT_EQ("", HttpToolbox::GetArgument(pairs, "b", "d"));
  EXPECT_EQ("d", HttpToolbox::GetArgument(pairs, "A", "d"));

  HttpToolbox::Arguments compiled = {{"stale", "x"}};
  HttpToolbox::CompileGetArguments(compiled, pairs);
  EXPECT_EQ((HttpToolbox::Arguments{{"a", "2"}, {"b", ""}}), compiled);
  EXPECT_EQ("2", HttpToolbox::GetArgument(compiled, "a", "d"));
  EXPECT_EQ("d", HttpToolbox::GetArgument(compiled, "c", "d"));
}

TEST(HttpToolboxParseCookies, Table)
{
  struct Case
  {
    const char* header;
    HttpToolbox::Arguments expected;
  };
  const Case cases[] = {
      {"a=1; b = 2 ;c", {{"a", "1"}, {"b", "2"}}}, {"", {}},   {"a=1;a=2", {{"a", "2"}}},
      {"s=x=y; e=", {{"s", "x=y"}, {"e", ""}}},    {";;", {}},
  };
  for (const Case& c : cases)
  {
    HttpToolbox::Arguments cookies = {{"stale", ""}};
    HttpToolbox::ParseCookies(cookies, {{"cookie", c.header}});
    EXPECT_EQ(c.expected, cookies) << c.header;
  }

  HttpToolbox::Arguments cookies = {{"stale", ""}};
  HttpToolbox::ParseCookies(cookies, {{"Cookie", "a=1"}});
  EXPECT_TRUE(cookies.empty());
}

TEST(HttpToolboxRemoveSurroundingQuotes, LeavesALoneQuote)
{
  const std::pair<std::string, std::string> cases[] = {
      {"\"abc\"", "abc"}, {"\"\"", ""}, {"\"", "\""},    {"\"abc", "\"abc"},
      {"abc", "abc"},     {"", ""},     {"\"\"\"", "\""}};
  for (const auto& c : cases)
  {
    std::string s = c.first;
    RemoveSurroundingQuotes(s);
    EXPECT_EQ(c.second, s) << c.first;
  }
}
