// The 2D extent: ordering of bounds, growth by points and boxes, emptiness.
#include "Geometry/BoundingBox2D.h"

#include <gtest/gtest.h>

using namespace VelkoraKrale;

namespace
{
  // These tests fix how BoundingBox2D orders its bounds, grows, and tells a lack of area from a
  // lack of points. The helper compares the bounds exactly, which works because the inputs are
  // small whole numbers and the bounds are picked from them, not computed.
  void ExpectBounds(double x1, double y1, double x2, double y2, const BoundingBox2D& box)
  {
    EXPECT_EQ(x1, box.GetX1());
    EXPECT_EQ(y1, box.GetY1());
    EXPECT_EQ(x2, box.GetX2());
    EXPECT_EQ(y2, box.GetY2());
  }
} // namespace

TEST(BoundingBox2D, ConstructionOrdersEachPair)
{
  // Only the x pair arrives reversed, so the pairs must be ordered independently.
  const BoundingBox2D box(5, -1, 2, 3);
  ExpectBounds(2, -1, 5, 3, box);
  EXPECT_FALSE(box.IsEmpty());
  EXPECT_EQ(3, box.GetWidth());
  EXPECT_EQ(4, box.GetHeight());
  EXPECT_EQ(3.5, box.GetCenterX());
  EXPECT_EQ(1, box.GetCenterY());
}

TEST(BoundingBox2D, PointsWidenAClearedBox)
{
  BoundingBox2D box(1, 1, 2, 2);
  box.Clear();
  EXPECT_TRUE(box.IsEmpty());
  ExpectBounds(0, 0, 0, 0, box);

  box.AddPoint(10, -4); // sets all bounds, not widened from 0
  ExpectBounds(10, -4, 10, -4, box);
  EXPECT_TRUE(box.IsEmpty()) << "a point has no area";
  box.AddPoint(12, -6);
  box.AddPoint(11, 1);
  ExpectBounds(10, -6, 12, 1, box);
  EXPECT_FALSE(box.IsEmpty());
}

TEST(BoundingBox2D, EmptyWithinTenDoubleEpsilons)
{
  // Ten epsilons are about 2.22e-15, between the two heights tried here.
  EXPECT_TRUE(BoundingBox2D(0, 0, 1, 2e-15).IsEmpty());
  EXPECT_FALSE(BoundingBox2D(0, 0, 1, 3e-15).IsEmpty());
  EXPECT_TRUE(BoundingBox2D(0, 0, 0, 5).IsEmpty());
}

TEST(BoundingBox2D, UnionSkipsOnlyBoxesWithoutPoints)
{
  BoundingBox2D box;
  box.Union(BoundingBox2D());
  EXPECT_TRUE(box.IsEmpty());
  ExpectBounds(0, 0, 0, 0, box);

  BoundingBox2D line;
  line.AddPoint(-3, 2);
  line.AddPoint(4, 2); // a horizontal contour: no area, yet it has bounds
  box.Union(line);
  box.Union(BoundingBox2D(0, 0, 1, 5));
  // The line supplies x from -3 to 4 and the last box y from 0 to 5; skipping the line for its
  // zero area would leave x at 0 to 1.
  ExpectBounds(-3, 0, 4, 5, box);
}
