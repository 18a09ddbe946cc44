// Tests of the chunked buffer: coalescing of small pieces, large pieces, flattening.
#include "Toolbox/ChunkedBuffer.h"

#include <gtest/gtest.h>

#include <random>

using namespace Velkora;

TEST(ChunkedBuffer, FlattenGivesEverythingInOrderAndEmpties)
{
  for (size_t pending : {size_t(0), size_t(1), size_t(3), size_t(16384)})
  {
    ChunkedBuffer buffer;
    buffer.SetPendingBufferSize(pending);
    EXPECT_EQ(pending, buffer.GetPendingBufferSize());
    buffer.AddChunk(std::string("ab"));
    buffer.AddChunk("cd", 2);
    buffer.AddChunk(nullptr, 0);
    const std::string more = "xefx";
    buffer.AddChunk(more.begin() + 1, more.begin() + 3);
    buffer.AddChunk(more.begin(), more.begin());
    EXPECT_EQ(6u, buffer.GetNumBytes());

    std::string result = "stale";
    buffer.Flatten(result);
    EXPECT_EQ("abcdef", result) << pending;
    EXPECT_EQ(0u, buffer.GetNumBytes());
    buffer.Flatten(result);
    EXPECT_EQ("", result);
  }
}

TEST(ChunkedBuffer, ResizingAndClearingKeepTheCounts)
{
  ChunkedBuffer buffer;
  buffer.AddChunk(std::string("abc"));
  buffer.SetPendingBufferSize(2); // "abc" moves to a chunk of its own
  EXPECT_EQ(3u, buffer.GetNumBytes());
  buffer.AddChunk(std::string("d"));
  buffer.AddChunk(std::string("e"));
  buffer.AddChunk(std::string("f"));
  EXPECT_EQ(6u, buffer.GetNumBytes());
  std::string result;
  buffer.Flatten(result);
  EXPECT_EQ("abcdef", result);

  buffer.AddChunk(std::string("xyz"));
  buffer.AddChunk(std::string("w"));
  buffer.Clear();
  EXPECT_EQ(0u, buffer.GetNumBytes());
  EXPECT_EQ(2u, buffer.GetPendingBufferSize());
  buffer.AddChunk(std::string("k"));
  buffer.Flatten(result);
  EXPECT_EQ("k", result);
}

TEST(ChunkedBuffer, RandomPiecesComeBackWhole)
{
  std::mt19937 random(7);
  std::string expected;
  ChunkedBuffer buffer;
  buffer.SetPendingBufferSize(100);
  for (int i = 0; i < 2000; i++)
  {
    std::string piece(random() % 300, static_cast<char>(random()));
    expected += piece;
    buffer.AddChunk(piece);
    ASSERT_EQ(expected.size(), buffer.GetNumBytes());
  }
  std::string result;
  buffer.Flatten(result);
  EXPECT_EQ(expected, result);
}
