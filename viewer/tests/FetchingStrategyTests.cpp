// The download order of a progressive series: which slice at which quality comes next.
#include "Loaders/BasicFetchingItemsSorter.h"
#include "Loaders/BasicFetchingStrategy.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  // Pairs of (item, quality), in the order in which the strategy hands them out.
  typedef std::vector<std::pair<unsigned int, unsigned int>> Plan;

  // Drains the strategy until TakeNext() returns false, so the caller's object has nothing left to
  // give afterwards.
  Plan TakeAll(IFetchingStrategy& strategy)
  {
    Plan plan;
    unsigned int item, quality;
    while (strategy.TakeNext(item, quality))
    {
      plan.emplace_back(item, quality);
    }
    return plan;
  }

  BasicFetchingStrategy MakeStrategy(unsigned int count, unsigned int maxQuality,
                                     unsigned int current)
  {
    return BasicFetchingStrategy(BasicFetchingItemsSorter::Factory().CreateSorter(count),
                                 maxQuality, current);
  }
} // namespace

TEST(BasicFetchingItemsSorter, OrdersNearestFirstThenTheFarSide)
{
  // The slice after the current one comes before the slice preceding it; once one side runs out,
  // the other continues alone. For 6 items around 1: 1, 2, 0, then 3, 4, 5.
  struct Case
  {
    unsigned int count, current;
    std::vector<unsigned int> order;
  } cases[] = {
      {9, 4, {4, 5, 3, 6, 2, 7, 1, 8, 0}}, {5, 0, {0, 1, 2, 3, 4}},    {5, 4, {4, 3, 2, 1, 0}},
      {6, 1, {1, 2, 0, 3, 4, 5}},          {6, 4, {4, 5, 3, 2, 1, 0}}, {1, 0, {0}},
  };
  for (const Case& c : cases)
  {
    std::vector<unsigned int> order;
    BasicFetchingItemsSorter(c.count).OrderAround(order, c.current);
    EXPECT_EQ(c.order, order) << c.count << " items around " << c.current;
  }
}

TEST(BasicFetchingItemsSorter, RefusesACurrentItemPastTheEnd)
{
  std::vector<unsigned int> order;
  EXPECT_THROW(BasicFetchingItemsSorter(5).OrderAround(order, 5), Velkora::VelkoraException);
  // With no items, even index 0 is past the end.
  EXPECT_THROW(BasicFetchingItemsSorter(0).OrderAround(order, 0), Velkora::VelkoraException);
}

TEST(BasicFetchingStrategy, ProgressivePlanAroundTheMiddleOfNineSlices)
{
  BasicFetchingStrategy strategy = MakeStrategy(9, 2, 4);
  // Four blocks: the centre at the top quality only; 5 and 3 from quality 1; 6 and 2 from quality
  // 0; then the remaining slices from quality 0. A block finishes one quality for all its slices
  // before the next quality, which gives 1 + 4 + 6 + 12 = 23 pairs.
  const Plan expected = {{4, 2}, {5, 1}, {3, 1}, {5, 2}, {3, 2}, {6, 0}, {2, 0}, {6, 1},
                         {2, 1}, {6, 2}, {2, 2}, {7, 0}, {1, 0}, {8, 0}, {0, 0}, {7, 1},
                         {1, 1}, {8, 1}, {0, 1}, {7, 2}, {1, 2}, {8, 2}, {0, 2}};
  EXPECT_EQ(expected, TakeAll(strategy));
}

TEST(BasicFetchingStrategy, SmallSeriesLeaveTheLaterBlocksEmpty)
{
  // Slice 1 is a direct neighbour of the centre, so it starts at quality 1 and (1, 0) is never
  // planned.
  BasicFetchingStrategy two = MakeStrategy(2, 2, 0);
  EXPECT_EQ((Plan{{0, 2}, {1, 1}, {1, 2}}), TakeAll(two));

  BasicFetchingStrategy one = MakeStrategy(1, 2, 0);
  EXPECT_EQ((Plan{{0, 2}}), TakeAll(one));
}

TEST(BasicFetchingStrategy, WithoutProgressiveQualityEverySliceOnceInTheSorterOrder)
{
  // With a maximum of 0, the neighbours start at 0 too, instead of 1.
  BasicFetchingStrategy strategy = MakeStrategy(5, 0, 3);
  EXPECT_EQ((Plan{{3, 0}, {4, 0}, {2, 0}, {1, 0}, {0, 0}}), TakeAll(strategy));
}

TEST(BasicFetchingStrategy, RecenteringNeverPlansATakenPairAgain)
{
  BasicFetchingStrategy strategy = MakeStrategy(5, 2, 0);
  unsigned int item, quality;
  ASSERT_TRUE(strategy.TakeNext(item, quality)); // (0, 2)
  ASSERT_TRUE(strategy.TakeNext(item, quality)); // (1, 1)
  EXPECT_EQ(std::make_pair(1u, 1u), std::make_pair(item, quality));

  // Around slice 1: (1, 2), then 2 and 0 from quality 1, but slice 0 is complete.
  strategy.Recenter(1);
  const Plan plan = TakeAll(strategy);
  // Slices 3 and 4 lie beyond the direct neighbours of slice 1, so they start at quality 0 and
  // alternate.
  const Plan expected = {{1, 2}, {2, 1}, {2, 2}, {3, 0}, {4, 0}, {3, 1}, {4, 1}, {3, 2}, {4, 2}};
  EXPECT_EQ(expected, plan);

  // Everything is taken: a new centre plans nothing.
  strategy.Recenter(4);
  EXPECT_FALSE(strategy.TakeNext(item, quality));
}

TEST(BasicFetchingStrategy, RefusesANullSorterAndRecycling)
{
  EXPECT_THROW(BasicFetchingStrategy(nullptr, 2), Velkora::VelkoraException);
  BasicFetchingStrategy strategy = MakeStrategy(3, 2, 0);
  unsigned int item = 0;
  // A try block, since the error code is checked as well as the type. FAIL() returns from the test
  // without throwing, so the handler can't hide a missing exception.
  try
  {
    strategy.RecycleFurthest(item);
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_NotImplemented, e.GetErrorCode());
  }
}
