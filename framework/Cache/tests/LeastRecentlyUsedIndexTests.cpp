// Tests of the recency index: order, payloads and the errors of misuse.
#include "Cache/LeastRecentlyUsedIndex.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Empties the index from the oldest key on.
  std::vector<std::string> DrainOldestFirst(LeastRecentlyUsedIndex<std::string, int>& index)
  {
    std::vector<std::string> keys;
    while (!index.IsEmpty())
    {
      int payload = 0;
      // Each call removes one key, which is what ends the loop; the payload is dropped.
      keys.push_back(index.RemoveOldest(payload));
    }
    return keys;
  }
} // namespace

TEST(LeastRecentlyUsedIndex, OrdersKeysByRecencyOfUse)
{
  LeastRecentlyUsedIndex<std::string, int> index;
  index.Add("a", 1);
  index.Add("b", 2);
  index.Add("c", 3);
  // Moves a from the oldest place to the newest, giving the order b, c, a.
  index.MakeMostRecent("a");
  EXPECT_EQ("b", index.GetOldest());
  EXPECT_EQ(3u, index.GetSize());
  // Draining empties the index, so it comes after the checks of the oldest key and the size.
  EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), DrainOldestFirst(index));
}

TEST(LeastRecentlyUsedIndex, KeepsEachPayloadWithItsKey)
{
  LeastRecentlyUsedIndex<std::string, int> index;
  index.Add("a", 1);
  index.Add("b", 2);
  // Reordering must carry the payload along: a still has to give 1 below.
  index.MakeMostRecent("a");

  int payload = 0;
  EXPECT_TRUE(index.Contains("a", payload));
  EXPECT_EQ(1, payload);
  // A failed lookup must leave payload alone, so it still holds the 1 read for a.
  EXPECT_FALSE(index.Contains("z", payload));
  EXPECT_EQ(1, payload);

  // Invalidate returns the payload of the key it removes, here 2.
  EXPECT_EQ(2, index.Invalidate("b"));
  EXPECT_FALSE(index.Contains("b"));
  EXPECT_EQ("a", index.RemoveOldest(payload));
  EXPECT_EQ(1, payload);
  EXPECT_TRUE(index.IsEmpty());
}

TEST(LeastRecentlyUsedIndex, RefusesMisuseAndStaysConsistent)
{
  LeastRecentlyUsedIndex<std::string> index;
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { index.RemoveOldest(); }));
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { index.GetOldest(); }));

  index.Add("a");
  // Adding a present key is an error, not a use of it; MakeMostRecent is the call for that.
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { index.Add("a"); }));
  EXPECT_EQ(ErrorCode_InexistentItem, GetRaisedCode([&] { index.MakeMostRecent("b"); }));
  EXPECT_EQ(ErrorCode_InexistentItem, GetRaisedCode([&] { index.Invalidate("b"); }));

  // The refused calls must have changed nothing: a is still the one key.
  EXPECT_EQ(1u, index.GetSize());
  EXPECT_EQ("a", index.RemoveOldest());
  EXPECT_TRUE(index.IsEmpty());
}
