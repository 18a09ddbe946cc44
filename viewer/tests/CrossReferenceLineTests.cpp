// Where the other views' planes cross a view, in its scene coordinates.
#include "Geometry/CrossReferenceLine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VelkoraKrale;

namespace
{
  // An axial plane at z, a coronal one at y (head up), a sagittal one at x.
  PlaneGeometry Axial(double z)
  {
    return PlaneGeometry(Vector(0, 0, z), Vector(1, 0, 0), Vector(0, 1, 0));
  }

  PlaneGeometry Coronal(double y)
  {
    return PlaneGeometry(Vector(0, y, 0), Vector(1, 0, 0), Vector(0, 0, -1));
  }

  PlaneGeometry Sagittal(double x)
  {
    return PlaneGeometry(Vector(x, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1));
  }
} // namespace

TEST(CrossReferenceLine, TheOtherPlanesOfAnAxialView)
{
  const BoundingBox2D extent(-250, -200, 250, 300);
  CrossReferenceLine line;

  // The coronal plane y = 35: a horizontal line at scene y = 35 across the extent.
  ASSERT_TRUE(CrossReferenceLine::Compute(line, Axial(-12.5), Coronal(35), extent));
  EXPECT_DOUBLE_EQ(35, line.GetY1());
  EXPECT_DOUBLE_EQ(35, line.GetY2());
  EXPECT_DOUBLE_EQ(500, std::fabs(line.GetX2() - line.GetX1()));

  // The sagittal plane x = -20: a vertical line.
  ASSERT_TRUE(CrossReferenceLine::Compute(line, Axial(40), Sagittal(-20), extent));
  EXPECT_DOUBLE_EQ(-20, line.GetX1());
  EXPECT_DOUBLE_EQ(-20, line.GetX2());
  EXPECT_DOUBLE_EQ(500, std::fabs(line.GetY2() - line.GetY1()));
}

TEST(CrossReferenceLine, TheAxialPlaneInACoronalViewWithTheHeadUp)
{
  // Scene y = axis Y . p = -z: the slice at z = 30 is the line y = -30, whatever the coronal
  // plane's own position.
  CrossReferenceLine line;
  ASSERT_TRUE(CrossReferenceLine::Compute(line, Coronal(80), Axial(30),
                                          BoundingBox2D(-100, -200, 100, 200)));
  EXPECT_DOUBLE_EQ(-30, line.GetY1());
  EXPECT_DOUBLE_EQ(-30, line.GetY2());

  ASSERT_TRUE(CrossReferenceLine::Compute(line, Sagittal(5), Coronal(-7),
                                          BoundingBox2D(-100, -200, 100, 200)));
  EXPECT_DOUBLE_EQ(-7, line.GetX1()) << "the sagittal view's x is the patient's y";
}

TEST(CrossReferenceLine, ParallelPlanesOrALineOutsideTheContentGiveNothing)
{
  CrossReferenceLine line;
  const BoundingBox2D extent(-10, -10, 10, 10);
  EXPECT_FALSE(CrossReferenceLine::Compute(line, Axial(0), Axial(5), extent));
  EXPECT_FALSE(CrossReferenceLine::Compute(line, Axial(0), Coronal(50), extent));
  EXPECT_FALSE(CrossReferenceLine::Compute(line, Axial(0), Coronal(0), BoundingBox2D()));
  EXPECT_DOUBLE_EQ(0, line.GetX1()) << "untouched";
  EXPECT_TRUE(CrossReferenceLine::Compute(line, Axial(0), Coronal(10), extent)) << "on the edge";
}

TEST(CrossReferenceLine, AnObliquePlaneIsClippedToTheContent)
{
  // A plane through the origin at 45 degrees in x and y: the line y = -x, corner to corner.
  const double s = std::sqrt(0.5);
  const PlaneGeometry oblique(Vector(0, 0, 0), Vector(s, -s, 0), Vector(0, 0, 1));
  CrossReferenceLine line;
  ASSERT_TRUE(
      CrossReferenceLine::Compute(line, Axial(3), oblique, BoundingBox2D(-10, -10, 10, 10)));
  EXPECT_NEAR(0, line.GetX1() + line.GetY1(), 1e-9);
  EXPECT_NEAR(20 * std::sqrt(2.0),
              std::hypot(line.GetX2() - line.GetX1(), line.GetY2() - line.GetY1()), 1e-9);
}
