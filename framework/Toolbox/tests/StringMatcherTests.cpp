// Tests of the two pattern matchers, over pointers (CStringMatcher) and iterators (StringMatcher).
#include "Toolbox/CStringMatcher.h"
#include "Toolbox/StringMatcher.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // The leftmost match the slow and obvious way; npos when there is none.
  size_t Reference(const std::string& corpus, const std::string& pattern)
  {
    return corpus.empty() ? std::string::npos : corpus.find(pattern);
  }
} // namespace

TEST(StringMatcher, Table)
{
  struct Case
  {
    std::string pattern;
    std::string corpus;
    size_t expected;
  };
  const Case cases[] = {
      {"abc", "xxabcxxabc", 2},
      {"abc", "ab", std::string::npos},
      {"abc", "abc", 0},
      {"abc", "", std::string::npos},
      {"", "x", 0},
      {"", "", std::string::npos},
      {"aab", "aaaab", 2},
      {"\r\n\r\n", "a\r\n\r\r\n\r\nb", 4},
      {std::string("\0\xff", 2), std::string("a\xff\0\xff", 4), 2},
      {"--B", "x--B--", 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pattern + " in " + c.corpus);
    CStringMatcher cm(c.pattern);
    StringMatcher sm(c.pattern);
    const bool found = (c.expected != std::string::npos);
    EXPECT_EQ(found, cm.Apply(c.corpus));
    EXPECT_EQ(found, sm.Apply(c.corpus));
    EXPECT_EQ(found, cm.IsValid());
    EXPECT_EQ(found, sm.IsValid());
    if (found)
    {
      EXPECT_EQ(c.corpus.data() + c.expected, cm.GetMatchBegin());
      EXPECT_EQ(cm.GetMatchBegin() + c.pattern.size(), cm.GetMatchEnd());
      EXPECT_EQ(c.corpus.begin() + c.expected, sm.GetMatchBegin());
      EXPECT_EQ(sm.GetMatchBegin() + c.pattern.size(), sm.GetMatchEnd());
      EXPECT_EQ(cm.GetMatchBegin(), sm.GetPointerBegin());
      EXPECT_EQ(cm.GetMatchEnd(), sm.GetPointerEnd());
    }
    else
    {
      EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { cm.GetMatchBegin(); }));
      EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { cm.GetMatchEnd(); }));
      EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { sm.GetMatchBegin(); }));
      EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { sm.GetPointerEnd(); }));
    }
  }
}

TEST(StringMatcher, SubrangesAndErrors)
{
  const std::string corpus = "abcabc";
  CStringMatcher cm("abc");
  EXPECT_TRUE(cm.Apply(corpus.data() + 1, corpus.data() + 6));
  EXPECT_EQ(corpus.data() + 3, cm.GetMatchBegin());
  EXPECT_FALSE(cm.Apply(corpus.data() + 1, corpus.data() + 5));
  EXPECT_FALSE(cm.Apply(corpus.data() + 2, corpus.data() + 2));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { cm.Apply(corpus.data() + 2, corpus.data() + 1); }));

  StringMatcher sm("abc");
  EXPECT_TRUE(sm.Apply(corpus.begin() + 1, corpus.end()));
  EXPECT_EQ(corpus.begin() + 3, sm.GetMatchBegin());
  EXPECT_FALSE(sm.Apply(corpus.begin() + 3, corpus.begin() + 3));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { sm.Apply(corpus.begin() + 2, corpus.begin() + 1); }));
}

TEST(StringMatcher, CopiesOutliveTheOriginal)
{
  std::unique_ptr<CStringMatcher> original(new CStringMatcher(std::string("needle")));
  CStringMatcher copy = *original;
  original.reset();
  const std::string corpus = "haystack with a needle";
  EXPECT_EQ("needle", copy.GetPattern());
  ASSERT_TRUE(copy.Apply(corpus));
  EXPECT_EQ(corpus.data() + 16, copy.GetMatchBegin());
}

TEST(StringMatcher, AgreesWithFindOnRandomTexts)
{
  // Small alphabets make partial matches and repeated prefixes, where skip tables go wrong.
  std::mt19937 random(42);
  for (int round = 0; round < 3000; round++)
  {
    const int alphabet = 2 + round % 3;
    auto make = [&](size_t size)
    {
      std::string s;
      for (size_t i = 0; i < size; i++)
      {
        s.push_back(static_cast<char>('a' + random() % alphabet));
      }
      return s;
    };
    const std::string pattern = make(random() % 8);
    const std::string corpus = make(random() % 64);
    CStringMatcher cm(pattern);
    const size_t expected = Reference(corpus, pattern);
    ASSERT_EQ(expected != std::string::npos, cm.Apply(corpus)) << pattern << " in " << corpus;
    if (expected != std::string::npos)
    {
      ASSERT_EQ(corpus.data() + expected, cm.GetMatchBegin()) << pattern << " in " << corpus;
    }
  }
}
