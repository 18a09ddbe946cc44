// Tests of the analytic anatomy of the demo patient.
#include "DemoPhantom.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using KraleDemo::DemoPhantom;
using KraleDemo::DemoPoint2D;
using KraleDemo::DemoStudyLayout;

namespace
{
  // Checks the demo anatomy as pure geometry, without writing any DICOM file. The tests sample
  // Hounsfield values and noise at chosen points, and compare contours with the distance function
  // and with one another. The helper decides by the even-odd rule whether a point lies in a
  // polygon: it counts the edges crossed by a ray towards larger x, and an odd count means inside.
  // An empty polygon contains no point.
  bool IsInsidePolygon(const std::vector<DemoPoint2D>& polygon, double x, double y)
  {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
      const DemoPoint2D& a = polygon[i];
      const DemoPoint2D& b = polygon[j];
      // The two y comparisons differ just for edges that span y, so a horizontal edge is skipped
      // and the division is never by zero. For the square from (0,0) to (2,2) and the point (1,1),
      // the edge at x = 2 counts and the one at x = 0 does not: one crossing, inside.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      {
        inside = !inside;
      }
    }
    return inside;
  }
} // namespace

TEST(DemoPhantom, HounsfieldValuesOfTheTissues)
{
  const double tx = DemoStudyLayout::TUMOUR_CENTRE_X, ty = DemoStudyLayout::TUMOUR_CENTRE_Y,
               tz = DemoStudyLayout::TUMOUR_CENTRE_Z;
  struct Case
  {
    const char* what;
    double x, y, z, low, high;
  };
  // Equal bounds demand an exact value; a range is used where the expected value is not a single
  // number.
  const Case cases[] = {
      {"air outside the body", -220, -200, 0, -1000, -1000},
      {"tumour centre", tx, ty, tz, 45, 45},
      {"right lung away from the tumour", -72, -5, -40, -830, -830},
      {"left lung", 75, -3, 35, -830, -830},
      {"mediastinum", 0, -40, 0, 30, 50},
      {"fat rim", 0, -109, 0, -100, -100},
      {"vertebral body", 0, 58, 10, 700, 1200},
      {"spinal cord", 0, 88, 10, 35, 35},
      {"couch skin", 0, 118, 0, 150, 250},
  };
  for (const Case& c : cases)
  {
    const double hu = DemoPhantom::ComputeHounsfield(c.x, c.y, c.z);
    EXPECT_GE(hu, c.low) << c.what;
    EXPECT_LE(hu, c.high) << c.what;
  }
}

TEST(DemoPhantom, NoiseIsBoundedDeterministicAndCentred)
{
  double sum = 0, sumSquares = 0;
  const unsigned count = 512 * 64;
  for (unsigned i = 0; i < count; i++)
  {
    // Walks the first 64 rows of 512 columns in slice 46, which gives 32768 samples for the
    // statistics.
    const double noise = DemoPhantom::ComputeNoise(i % 512, i / 512, 46);
    ASSERT_LE(std::fabs(noise), 20.0);
    // The same arguments must give the same noise bit for bit, whatever was computed in between.
    ASSERT_EQ(noise, DemoPhantom::ComputeNoise(i % 512, i / 512, 46));
    sum += noise;
    sumSquares += noise * noise;
  }
  const double mean = sum / count;
  // The variance is the mean of the squares minus the square of the mean.
  const double sigma = std::sqrt(sumSquares / count - mean * mean);
  EXPECT_NEAR(0.0, mean, 0.5);
  EXPECT_NEAR(8.2, sigma, 1.0);
  EXPECT_NE(DemoPhantom::ComputeNoise(10, 10, 1), DemoPhantom::ComputeNoise(10, 10, 2));
}

TEST(DemoPhantom, ContourPointsLieOnTheStructureOutline)
{
  std::vector<DemoPoint2D> points;
  for (unsigned structure = 0; structure < DemoStudyLayout::STRUCTURES_COUNT; structure++)
  {
    ASSERT_TRUE(
        DemoPhantom::ComputeContour(points, structure, DemoStudyLayout::TUMOUR_CENTRE_Z, 64))
        << structure;
    ASSERT_EQ(64u, points.size());
    for (const DemoPoint2D& p : points)
    {
      EXPECT_NEAR(0.0,
                  DemoPhantom::ComputeStructureDistance(structure, p.x, p.y,
                                                        DemoStudyLayout::TUMOUR_CENTRE_Z),
                  0.01)
          << structure;
    }
  }
}

TEST(DemoPhantom, NestedStructuresStayNested)
{
  // The GTV lies inside the PTV and the right lung, every organ inside the body, on every slice
  // where the inner one is drawn.
  const unsigned pairs[][2] = {
      {KraleDemo::DemoStructure_Gtv, KraleDemo::DemoStructure_Ptv},
      {KraleDemo::DemoStructure_Gtv, KraleDemo::DemoStructure_LungRight},
      {KraleDemo::DemoStructure_LungRight, KraleDemo::DemoStructure_External},
      {KraleDemo::DemoStructure_LungLeft, KraleDemo::DemoStructure_External},
      {KraleDemo::DemoStructure_SpinalCord, KraleDemo::DemoStructure_External}};
  std::vector<DemoPoint2D> inner, outer;
  for (const auto& pair : pairs)
  {
    unsigned slices = 0;
    for (unsigned n = 1; n <= DemoStudyLayout::CT_SLICES; n++)
    {
      const double z = DemoStudyLayout::GetCtSliceZ(n);
      if (!DemoPhantom::ComputeContour(inner, pair[0], z, 72))
      {
        continue;
      }
      slices++;
      // The outer contour gets 240 points against 72, so that its straight edges stay close to the
      // true outline and do not cut off inner points near it.
      ASSERT_TRUE(DemoPhantom::ComputeContour(outer, pair[1], z, 240)) << pair[1] << " at z " << z;
      for (const DemoPoint2D& p : inner)
      {
        EXPECT_TRUE(IsInsidePolygon(outer, p.x, p.y))
            << pair[0] << " in " << pair[1] << " at z " << z;
      }
    }
    // Without a single slice compared, the loop would pass without having tested anything.
    EXPECT_GT(slices, 0u);
  }
}

TEST(DemoPhantom, NoContourWhereTheStructureIsAbsent)
{
  // Starts with a point in the vector, so the check below shows that a failed call also empties
  // it.
  std::vector<DemoPoint2D> points = {{1, 2}};
  EXPECT_FALSE(DemoPhantom::ComputeContour(points, KraleDemo::DemoStructure_Gtv, -100, 32));
  EXPECT_TRUE(points.empty());
  EXPECT_FALSE(DemoPhantom::ComputeContour(points, KraleDemo::DemoStructure_LungLeft, 140, 32));
  EXPECT_TRUE(DemoPhantom::ComputeContour(points, KraleDemo::DemoStructure_External, 140, 32));
}

TEST(DemoPhantom, BadArguments)
{
  std::vector<DemoPoint2D> points;
  // Index 6 is one past the last structure.
  EXPECT_THROW(DemoPhantom::ComputeContour(points, 6, 0, 32), std::out_of_range);
  // Two points do not enclose an area.
  EXPECT_THROW(DemoPhantom::ComputeContour(points, 0, 0, 2), std::invalid_argument);
  EXPECT_THROW(DemoPhantom::ComputeStructureDistance(99, 0, 0, 0), std::out_of_range);
}
