// Tests of the line iterator and of its opaque handle.
#include "Toolbox/LinesIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  std::vector<std::string> ReadAllLines(const std::string& text)
  {
    std::vector<std::string> lines;
    Toolbox::LinesIterator it(text);
    std::string line;
    while (it.GetLine(line))
    {
      lines.push_back(line);
      it.Next();
    }
    EXPECT_TRUE(line.empty());
    return lines;
  }
} // namespace

TEST(ToolboxLinesIterator, Table)
{
  typedef std::vector<std::string> Lines;
  const struct
  {
    std::string text;
    Lines expected;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\n\rb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\na", {"", "a"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
      {"\xff\xfe\n\xc3", {"\xff\xfe", "\xc3"}},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, ReadAllLines(c.text)) << "[" << c.text << "]";
  }
}

TEST(ToolboxLinesIterator, NextPastTheEndIsHarmless)
{
  const std::string text = "a";
  Toolbox::LinesIterator it(text);
  std::string line;
  it.Next();
  it.Next();
  it.Next();
  EXPECT_FALSE(it.GetLine(line));
}

TEST(ToolboxLinesIterator, ManyLines)
{
  std::string text;
  for (int i = 0; i < 100000; i++)
  {
    text += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  }
  const std::vector<std::string> lines = ReadAllLines(text);
  ASSERT_EQ(100000u, lines.size());
  EXPECT_EQ("99999", lines.back());
}

TEST(ToolboxLinesIterator, OpaqueHandle)
{
  std::string line = "stale";
  EXPECT_FALSE(VelkoraLinesIterator_GetLine(line, nullptr));
  EXPECT_TRUE(line.empty());
  VelkoraLinesIterator_Next(nullptr);
  VelkoraLinesIterator_Free(nullptr);

  VelkoraLinesIterator* it;
  {
    // The handle must not depend on the caller's string staying alive.
    std::string text = "first\r\nsecond";
    it = VelkoraLinesIterator_Create(text);
    text.assign(1000, 'x');
  }
  ASSERT_NE(nullptr, it);
  ASSERT_TRUE(VelkoraLinesIterator_GetLine(line, it));
  EXPECT_EQ("first", line);
  VelkoraLinesIterator_Next(it);
  ASSERT_TRUE(VelkoraLinesIterator_GetLine(line, it));
  EXPECT_EQ("second", line);
  VelkoraLinesIterator_Next(it);
  EXPECT_FALSE(VelkoraLinesIterator_GetLine(line, it));
  VelkoraLinesIterator_Free(it);
}
