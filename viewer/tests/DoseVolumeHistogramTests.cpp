// Dose-volume histograms against closed forms: spheres, cylinders and cones in linear dose
// gradients on several grids, a structure partly outside the dose grid, holes, several contours
// per slice and a single contour; and the histogram, the slabs and the table underneath.
#include "Volumes/DoseGrid.h"
#include "Volumes/DoseVolumeHistogram.h"
#include "Volumes/DoseVolumeHistograms.h"
#include "Volumes/StructureDvhCalculator.h"
#include "Volumes/StructureSlabs.h"

#include "Loaders/FullVelkoraDataset.h"
#include "Volumes/DicomStructureSet.h"

#include "Logging/Logging.h"
#include "support/StructureSetTags.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace VelkoraKrale;
using namespace VelkoraKrale::TestSupport;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  const double Pi = 3.14159265358979323846;

  // One plane of contours: its height and its polygons (x, y in turn).
  struct Plane
  {
    double z;
    std::vector<std::vector<double>> polygons;
  };

  std::vector<double> Circle(double cx, double cy, double radius, size_t points = 720)
  {
    std::vector<double> polygon;
    for (size_t i = 0; i < points; i++)
    {
      const double angle = 2 * Pi * static_cast<double>(i) / static_cast<double>(points);
      polygon.push_back(cx + radius * std::cos(angle));
      polygon.push_back(cy + radius * std::sin(angle));
    }
    return polygon;
  }

  std::vector<double> Rectangle(double x1, double y1, double x2, double y2)
  {
    return {x1, y1, x2, y1, x2, y2, x1, y2};
  }

  // A structure set of the given structures, each contour referencing an axial CT slice of
  // `thickness` at its height.
  std::unique_ptr<DicomStructureSet> MakeSet(const std::vector<std::vector<Plane>>& structures,
                                             double thickness)
  {
    std::vector<Roi> rois;
    std::map<double, std::string> slices;
    for (size_t s = 0; s < structures.size(); s++)
    {
      Roi roi{"S" + std::to_string(s), "10\\20\\30", {}};
      for (const Plane& plane : structures[s])
      {
        if (slices.find(plane.z) == slices.end())
        {
          slices[plane.z] = "1.2.3.4." + std::to_string(slices.size() + 1);
        }
        for (const std::vector<double>& polygon : plane.polygons)
        {
          std::vector<double> points;
          for (size_t i = 0; i < polygon.size(); i += 2)
          {
            points.insert(points.end(), {polygon[i], polygon[i + 1], plane.z});
          }
          roi.contours.push_back(Contour(slices[plane.z], points));
        }
      }
      rois.push_back(roi);
    }
    auto set = std::make_unique<DicomStructureSet>(FullVelkoraDataset(ToText(StructureSet(rois))));
    for (const auto& slice : slices)
    {
      set->AddReferencedSlice(
          slice.second, "1.2.3",
          PlaneGeometry(Vector(-250, -250, slice.first), Vector(1, 0, 0), Vector(0, 1, 0)),
          thickness);
    }
    return set;
  }

  // A dose grid of `size` voxels of `spacing` mm from `origin` (centre of the first voxel),
  // holding `dose` at the voxel centres.
  std::shared_ptr<DoseGrid> MakeGrid(const Vector& origin, double spacing, unsigned int size,
                                     const std::function<double(double, double, double)>& dose)
  {
    VolumeImageGeometry geometry;
    geometry.SetVoxelCounts(size, size, size);
    geometry.SetAxialPlane(PlaneGeometry(origin, Vector(1, 0, 0), Vector(0, 1, 0)));
    geometry.SetVoxelSize(spacing, spacing, spacing);
    std::vector<float> values;
    for (unsigned int k = 0; k < size; k++)
    {
      for (unsigned int j = 0; j < size; j++)
      {
        for (unsigned int i = 0; i < size; i++)
        {
          values.push_back(static_cast<float>(
              dose(origin[0] + i * spacing, origin[1] + j * spacing, origin[2] + k * spacing)));
        }
      }
    }
    return std::make_shared<DoseGrid>(geometry, values);
  }

  const DoseVolumeHistogram& Compute(std::unique_ptr<StructureDvhCalculator>& calculator,
                                     const DicomStructureSet& set,
                                     const std::shared_ptr<DoseGrid>& grid, size_t index = 0)
  {
    calculator.reset(new StructureDvhCalculator(set, index, grid, grid->GetMaximum() / 20000.0));
    while (!calculator->IsDone())
    {
      calculator->Step();
    }
    return calculator->GetHistogram();
  }

  // The truth of a case: the volume (mm3), the minimum, maximum and mean doses, and the part
  // of the volume receiving at least a dose (a function that decreases from 1 to 0).
  struct Truth
  {
    double volume;
    double minimum;
    double maximum;
    double mean;
    std::function<double(double)> fractionAtLeast;

    // Dx by bisection of the fraction.
    double Covering(double percent) const
    {
      double low = minimum;
      double high = maximum;
      for (int i = 0; i < 200; i++)
      {
        const double middle = (low + high) / 2;
        (fractionAtLeast(middle) >= percent / 100.0 ? low : high) = middle;
      }
      return (low + high) / 2;
    }
  };

  // The part of a disc of radius r beyond a chord at distance s from its centre.
  double Segment(double r, double s)
  {
    if (s <= -r)
    {
      return Pi * r * r;
    }
    if (s >= r)
    {
      return 0;
    }
    return r * r * std::acos(s / r) - s * std::sqrt(r * r - s * s);
  }

  // A sphere of radius r; beyond height s along a direction from its centre, the cap
  // (r - s)^2 (2r + s) / (4 r^3) of its volume.
  double SphereCap(double r, double s)
  {
    s = std::max(-r, std::min(r, s));
    return (r - s) * (r - s) * (2 * r + s) / (4 * r * r * r);
  }

  // The contours of a shape of round sections, of radius radius(z) around (cx, cy), on the
  // planes from z1 to z2 by `step`; a section that ends in a point (a sphere's pole, a cone's
  // apex) is contoured as a tiny square, as planning systems write it.
  std::vector<Plane> RoundShape(double cx, double cy, double z1, double z2, double step,
                                const std::function<double(double)>& radius)
  {
    std::vector<Plane> planes;
    const int count = static_cast<int>(std::lround((z2 - z1) / step));
    for (int k = 0; k <= count; k++)
    {
      const double z = z1 + k * step;
      const double r = radius(z);
      planes.push_back(Plane{
          z,
          {r > 0.2 ? Circle(cx, cy, r) : Rectangle(cx - 0.16, cy - 0.16, cx + 0.16, cy + 0.16)}});
    }
    return planes;
  }

  struct AnalyticalCase
  {
    std::string name;
    std::vector<Plane> planes;
    double sliceThickness;
    Vector gridOrigin;
    double gridSpacing;
    unsigned int gridSize;
    std::function<double(double, double, double)> dose;
    Truth truth;
  };

  std::vector<AnalyticalCase> MakeCases()
  {
    std::vector<AnalyticalCase> cases;

    // The sphere of the public benchmark (Nelms et al. 2015): 12 mm radius on 3 mm slices, in
    // 1 Gy/mm anterior-posterior, 16 Gy at its centre, on a 3 mm grid.
    {
      const double r = 12;
      cases.push_back({"SphereOnThreeMillimetreSlices",
                       RoundShape(0, -6, -6, 18, 3,
                                  [r](double z)
                                  { return std::sqrt(std::max(0.0, r * r - (z - 6) * (z - 6))); }),
                       3, Vector(-24, -30, -30), 3, 19,
                       [](double, double y, double) { return 10 - y; },
                       Truth{4.0 / 3.0 * Pi * r * r * r, 4, 28, 16,
                             [r](double d) { return SphereCap(r, d - 16); }}});
    }
    // A sphere of 10 mm on 2 mm slices, 2 Gy/mm from left to right, on a 2.5 mm grid that the
    // sphere's centre does not share.
    {
      const double r = 10;
      cases.push_back(
          {"SphereAcrossAnOffsetGrid",
           RoundShape(3.3, -1.7, -10, 10, 2,
                      [r](double z) { return std::sqrt(std::max(0.0, r * r - z * z)); }),
           2, Vector(-21.1, -23.4, -19.6), 2.5, 18,
           [](double x, double, double) { return 40 + 2 * (x - 3.3); },
           Truth{4.0 / 3.0 * Pi * r * r * r, 20, 60, 40,
                 [r](double d) { return SphereCap(r, (d - 40) / 2); }}});
    }
    // A cylinder of 10 mm radius and 30 mm height on 3 mm slices, 0.5 Gy/mm along y.
    {
      const double r = 10;
      cases.push_back({"CylinderAcrossItsAxis",
                       RoundShape(2, 4, -15, 15, 3, [r](double) { return r; }), 3,
                       Vector(-30, -30, -30), 3, 21,
                       [](double, double y, double) { return 20 + 0.5 * (y - 4); },
                       Truth{Pi * r * r * 30, 15, 25, 20,
                             [r](double d) { return Segment(r, (d - 20) / 0.5) / (Pi * r * r); }}});
    }
    // The same cylinder with the dose rising along its axis, 1 Gy/mm from its lower end.
    {
      const double r = 10;
      cases.push_back(
          {"CylinderAlongItsAxis", RoundShape(2, 4, -15, 15, 3, [r](double) { return r; }), 3,
           Vector(-30, -30, -30), 3, 21, [](double, double, double z) { return 10 + (z + 15); },
           Truth{Pi * r * r * 30, 10, 40, 25,
                 [](double d) { return std::max(0.0, std::min(1.0, (40 - d) / 30)); }}});
    }
    // A cone of 12 mm base radius and 24 mm height, apex down, on 1 mm slices, in 1 Gy/mm
    // anterior-posterior on a 1 mm grid, as the benchmark's cone.
    {
      const double r = 12;
      const double h = 24;
      auto fraction = [r, h](double d)
      {
        // Sections of radius r z / h at height z above the apex: integrated numerically.
        const double s = 16.5 - d; // from the axis along y, with the dose 10 - y, axis y = -6.5
        const int n = 4000;
        double sum = 0;
        for (int i = 0; i < n; i++)
        {
          const double z = h * (i + 0.5) / n;
          const double radius = r * z / h;
          sum += Pi * radius * radius - Segment(radius, s);
        }
        return sum * (h / n) / (Pi * r * r * h / 3);
      };
      cases.push_back({"ConeAcrossItsAxis",
                       RoundShape(0.5, -6.5, -6, 18, 1, [](double z) { return (z + 6) / 2; }), 1,
                       Vector(-24, -26, -26), 1, 51,
                       [](double, double y, double) { return 10 - y; },
                       Truth{Pi * r * r * h / 3, 4.5, 28.5, 16.5, fraction}});
    }
    // A cone of 10 mm base radius and 20 mm height, apex down, on 2 mm slices, with the dose
    // rising 1.5 Gy/mm from the apex: a part (z/h)^3 of it lies below height z.
    {
      const double h = 20;
      cases.push_back(
          {"ConeAlongItsAxis", RoundShape(0, 0, 0, 20, 2, [](double z) { return z / 2; }), 2,
           Vector(-24, -24, -12), 3, 17, [](double, double, double z) { return 5 + 1.5 * z; },
           Truth{Pi * 100 * h / 3, 5, 35, 5 + 1.5 * 0.75 * h,
                 [h](double d)
                 {
                   const double z = std::max(0.0, std::min(h, (d - 5) / 1.5));
                   return 1 - std::pow(z / h, 3);
                 }}});
    }
    // A tube (a cylinder with a hole), 12 mm outside and 6 mm inside, 1 Gy/mm across.
    {
      const double outer = 12;
      const double inner = 6;
      std::vector<Plane> planes;
      for (int k = 0; k <= 8; k++)
      {
        planes.push_back(Plane{-12.0 + 3 * k, {Circle(0, 0, outer), Circle(0, 0, inner)}});
      }
      const double area = Pi * (outer * outer - inner * inner);
      cases.push_back({"TubeWithAHole", planes, 3, Vector(-30, -30, -30), 3, 21,
                       [](double, double y, double) { return 20 + y; },
                       Truth{area * 24, 8, 32, 20, [=](double d) {
                               return (Segment(outer, d - 20) - Segment(inner, d - 20)) / area;
                             }}});
    }
    // Two cylinders side by side on the same slices, 1 Gy/mm across both.
    {
      std::vector<Plane> planes;
      for (int k = 0; k <= 6; k++)
      {
        planes.push_back(Plane{-9.0 + 3 * k, {Circle(-10, 0, 5), Circle(12, 0, 8)}});
      }
      const double a = Pi * 25;
      const double b = Pi * 64;
      cases.push_back(
          {"TwoContoursPerSlice", planes, 3, Vector(-30, -30, -30), 3, 21,
           [](double x, double, double) { return 30 + x; },
           Truth{(a + b) * 18, 15, 50, 30 + (a * -10 + b * 12) / (a + b),
                 [=](double d) { return (Segment(5, d - 20) + Segment(8, d - 42)) / (a + b); }}});
    }
    // A box whose left 30 % lies outside the dose grid, where the dose is 0: 1 Gy/mm along y
    // inside.
    {
      // The grid's voxels cover x from -31.5 mm (centres from -30 mm by 3 mm).
      const double x1 = -31.5 - 6;
      const double x2 = -31.5 + 14;
      std::vector<Plane> planes;
      for (int k = 0; k <= 6; k++)
      {
        planes.push_back(Plane{-9.0 + 3 * k, {Rectangle(x1, -10, x2, 10)}});
      }
      const double inside = 14.0 / 20.0;
      cases.push_back({"BoxPartlyOutsideTheDoseGrid", planes, 3, Vector(-30, -30, -30), 3, 21,
                       [](double, double y, double) { return 20 + y; },
                       Truth{20 * 20 * 18, 0, 30, inside * 20, [=](double d) {
                               return d <= 0 ? 1.0
                                             : inside * std::max(0.0, std::min(1.0, (30 - d) / 20));
                             }}});
    }
    // A single contour: one slice's slab, 3 mm thick, 1 Gy/mm across.
    {
      cases.push_back({"OneContourOnly",
                       {Plane{1.5, {Circle(0, 0, 10)}}},
                       3,
                       Vector(-30, -30, -30),
                       3,
                       21,
                       [](double, double y, double) { return 20 + y; },
                       Truth{Pi * 100 * 3, 10, 30, 20,
                             [](double d) { return Segment(10, d - 20) / (Pi * 100); }}});
    }
    return cases;
  }

  // Relative tolerances: volume 2 %, mean 1 %, Dx 2 %, minimum and maximum 3 %; a dose of 0
  // is to be read within 0.01 Gy.
  void ExpectNear(double expected, double actual, double relative, const std::string& what)
  {
    const double tolerance = std::max(0.01, relative * std::fabs(expected));
    EXPECT_NEAR(expected, actual, tolerance) << what;
  }
} // namespace

class AnalyticalDvhTest : public ::testing::TestWithParam<AnalyticalCase>
{
};

TEST_P(AnalyticalDvhTest, VolumeAndDosesMatchTheClosedForm)
{
  const AnalyticalCase& c = GetParam();
  Velkora::Logging::EnableInfoLevel(false);
  const std::unique_ptr<DicomStructureSet> set = MakeSet({c.planes}, c.sliceThickness);
  const std::shared_ptr<DoseGrid> grid = MakeGrid(c.gridOrigin, c.gridSpacing, c.gridSize, c.dose);
  std::unique_ptr<StructureDvhCalculator> calculator;
  const DoseVolumeHistogram& histogram = Compute(calculator, *set, grid);

  ExpectNear(c.truth.volume, histogram.GetVolume(), 0.02, "volume");
  ExpectNear(c.truth.mean, histogram.GetMeanDose(), 0.01, "Dmean");
  ExpectNear(c.truth.minimum, histogram.GetMinimumDose(), 0.03, "Dmin");
  ExpectNear(c.truth.maximum, histogram.GetMaximumDose(), 0.03, "Dmax");
  for (double percent : DoseVolumeHistograms::COVERED_PERCENTS)
  {
    ExpectNear(c.truth.Covering(percent), histogram.GetDoseCovering(percent), 0.02,
               "D" + std::to_string(static_cast<int>(percent)));
  }
  // The cumulative curve at the mean dose.
  EXPECT_NEAR(c.truth.fractionAtLeast(c.truth.mean),
              histogram.GetVolumeAtLeast(c.truth.mean) / histogram.GetVolume(), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Shapes, AnalyticalDvhTest, ::testing::ValuesIn(MakeCases()),
                         [](const ::testing::TestParamInfo<AnalyticalCase>& info)
                         { return info.param.name; });

TEST(DoseVolumeHistogramTest, SpreadsAddUpAndReadBackAtTheirDoses)
{
  DoseVolumeHistogram histogram(10, 0.01);
  histogram.AddUniform(2, 6, 100);   // 25 mm3 per Gy
  histogram.AddUniform(8, 8, 50);    // at a single dose
  histogram.AddUniform(-0.2, 0, 10); // below 0: at 0
  histogram.Finish();
  EXPECT_DOUBLE_EQ(160, histogram.GetVolume());
  EXPECT_DOUBLE_EQ(0, histogram.GetMinimumDose());
  EXPECT_DOUBLE_EQ(8, histogram.GetMaximumDose());
  EXPECT_NEAR((100 * 4 + 50 * 8) / 160.0, histogram.GetMeanDose(), 1e-9);
  EXPECT_NEAR(150, histogram.GetVolumeAtLeast(2), 1e-9);
  EXPECT_NEAR(50 + 25 * 1.5, histogram.GetVolumeAtLeast(4.5), 1e-9);
  EXPECT_NEAR(50, histogram.GetVolumeAtLeast(7), 1e-9);
  EXPECT_NEAR(0, histogram.GetVolumeAtLeast(8.5), 1e-9);
  // 100 % reaches the minimum; 50 / 160 of the volume gets 8 Gy; 100 / 160 gets 5 Gy.
  EXPECT_NEAR(0, histogram.GetDoseCovering(100), 1e-9);
  EXPECT_NEAR(8, histogram.GetDoseCovering(100 * 50 / 160.0 - 1), 0.01);
  EXPECT_NEAR(5, histogram.GetDoseCovering(100 * 75 / 160.0), 1e-6);
}

TEST(DoseVolumeHistogramTest, QueriesWaitForTheEndAndAnEmptyOneReadsZero)
{
  DoseVolumeHistogram histogram(10, 0.5);
  histogram.AddUniform(1, 2, 3);
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { histogram.GetVolume(); }));
  histogram.Finish();
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { histogram.AddUniform(1, 2, 3); }));

  DoseVolumeHistogram empty(10, 0.5);
  empty.Finish();
  EXPECT_EQ(0, empty.GetVolume());
  EXPECT_EQ(0, empty.GetMeanDose());
  EXPECT_EQ(0, empty.GetDoseCovering(95));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { DoseVolumeHistogram(10, 0); }));
}

TEST(StructureSlabsTest, NeighboursShareTheirBoundsAndEndsStopAtTheirPlanes)
{
  Velkora::Logging::EnableInfoLevel(false);
  const std::vector<double> square = Rectangle(0, 0, 10, 10);
  // A stack of 3 planes, a gap of one slice, a lone plane; slices 3 mm thick.
  const std::unique_ptr<DicomStructureSet> set = MakeSet(
      {{Plane{0, {square}}, Plane{3, {square}}, Plane{6, {square}}, Plane{12, {square}}}}, 3);
  const StructureSlabs slabs(*set, 0);
  ASSERT_EQ(4u, slabs.GetSlabs().size());
  const double expected[4][2] = {{0, 1.5}, {-1.5, 1.5}, {-1.5, 0}, {-1.5, 1.5}};
  for (size_t k = 0; k < 4; k++)
  {
    EXPECT_NEAR(expected[k][0], slabs.GetSlabs()[k].lowOffset, 1e-9) << k;
    EXPECT_NEAR(expected[k][1], slabs.GetSlabs()[k].highOffset, 1e-9) << k;
  }
}

TEST(StructureSlabsTest, SlicesThickerThanTheirSpacingAreNotCountedTwice)
{
  Velkora::Logging::EnableInfoLevel(false);
  std::vector<Plane> planes;
  for (int k = 0; k < 5; k++)
  {
    planes.push_back(Plane{2.0 * k, {Rectangle(0, 0, 10, 10)}});
  }
  // 3 mm slices every 2 mm: the structure spans its 8 mm, not 5 x 3 mm.
  const std::unique_ptr<DicomStructureSet> set = MakeSet({planes}, 3);
  const std::shared_ptr<DoseGrid> grid =
      MakeGrid(Vector(-30, -30, -30), 3, 21, [](double, double, double) { return 5; });
  std::unique_ptr<StructureDvhCalculator> calculator;
  EXPECT_NEAR(800, Compute(calculator, *set, grid).GetVolume(), 1e-6);
}

TEST(StructureSlabsTest, SeveralContoursOfOnePlaneMakeOneSlabAndPointsAreLeftOut)
{
  Velkora::Logging::EnableInfoLevel(false);
  const std::unique_ptr<DicomStructureSet> set = MakeSet(
      {{Plane{0, {Rectangle(0, 0, 1, 1), Rectangle(5, 5, 6, 6)}}, Plane{3, {{1, 1, 2, 2}}}}}, 3);
  const StructureSlabs slabs(*set, 0);
  ASSERT_EQ(1u, slabs.GetSlabs().size()); // the two-point contour encloses nothing
  EXPECT_EQ(2u, slabs.GetSlabs()[0].polygons.size());
}

TEST(DoseGridTest, InterpolatesBetweenCentresAndIsZeroOutsideItsVoxels)
{
  const std::shared_ptr<DoseGrid> grid = MakeGrid(
      Vector(0, 0, 0), 2, 3, [](double x, double y, double z) { return x + 10 * y + 100 * z; });
  EXPECT_EQ(4u * 3u * 3u * 3u, grid->GetByteSize());
  EXPECT_FLOAT_EQ(4 + 40 + 400, grid->GetMaximum());
  double voxel[3];
  grid->ToVoxel(voxel, {1, 3, 2.5});
  EXPECT_NEAR(1 + 30 + 250, grid->Interpolate(voxel), 1e-4);
  EXPECT_TRUE(grid->IsInside(voxel));
  // In the outer half voxels, the outer centres' value.
  grid->ToVoxel(voxel, {-0.9, 4.9, 0});
  EXPECT_TRUE(grid->IsInside(voxel));
  EXPECT_NEAR(0 + 40, grid->Interpolate(voxel), 1e-4);
  grid->ToVoxel(voxel, {-1.1, 0, 0});
  EXPECT_FALSE(grid->IsInside(voxel));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { DoseGrid(VolumeImageGeometry(), std::vector<float>(2)); }));
}

TEST(DoseVolumeHistogramsTest, TableCurvesAndJsonOfTheStructuresWithContours)
{
  Velkora::Logging::EnableInfoLevel(false);
  // A 10 x 10 x 6 mm box in 1 Gy/mm along x from 0, a structure without contours between.
  std::vector<Plane> box;
  for (int k = 0; k < 3; k++)
  {
    box.push_back(Plane{3.0 * k, {Rectangle(0, 0, 10, 10)}});
  }
  const std::unique_ptr<DicomStructureSet> set = MakeSet({box, {}, box}, 3);
  const std::shared_ptr<DoseGrid> grid =
      MakeGrid(Vector(-30, -30, -30), 2, 40, [](double x, double, double) { return x + 30; });
  DoseVolumeHistograms histograms(*set, grid);
  ASSERT_EQ(2u, histograms.GetCount());
  EXPECT_EQ(2u, histograms.GetStructureIndex(1));
  EXPECT_EQ("S2", histograms.GetName(1));
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { histograms.FormatTableCsv(); }));
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { histograms.GetHistogram(0); }));
  double progress = histograms.GetProgress();
  EXPECT_EQ(0, progress);
  EXPECT_TRUE(histograms.IsNextStepASetUp());
  histograms.Step();
  EXPECT_FALSE(histograms.IsNextStepASetUp());
  while (!histograms.IsDone())
  {
    histograms.Step();
    EXPECT_LE(progress, histograms.GetProgress());
    progress = histograms.GetProgress();
  }
  EXPECT_EQ(1, progress);

  std::istringstream table(histograms.FormatTableCsv());
  std::string line;
  std::getline(table, line);
  EXPECT_EQ("Structure,Volume (cc),Dmin (Gy),Dmean (Gy),Dmax (Gy),D99 (Gy),D95 (Gy),D5 (Gy),"
            "D1 (Gy)\r",
            line);
  std::getline(table, line);
  EXPECT_EQ("S0,0.600,30.000,35.000,40.000,30.100,30.500,39.500,39.900\r", line);

  const std::string curves = histograms.FormatCurvesCsv(0.1);
  EXPECT_EQ(0u, curves.find("Dose (Gy),S0 (%),S2 (%)\r\n0.00,100.000,100.000\r\n"));
  EXPECT_NE(std::string::npos, curves.find("\r\n35.00,50.000,50.000\r\n"));
  EXPECT_NE(std::string::npos, curves.find("\r\n40.00,0.000,0.000\r\n"));
  EXPECT_EQ(std::string::npos, curves.find("40.10"));

  Json::Value json;
  ASSERT_TRUE(Json::Reader().parse(histograms.FormatJson(0.5), json));
  ASSERT_EQ(2u, json["structures"].size());
  const Json::Value& first = json["structures"][0];
  EXPECT_EQ(0, first["index"].asInt());
  EXPECT_EQ(10, first["color"][0].asInt());
  EXPECT_NEAR(0.6, first["volume"].asDouble(), 1e-9);
  EXPECT_NEAR(30.1, first["covering"][0].asDouble(), 1e-3);
  EXPECT_EQ(81u, first["curve"].size());
  EXPECT_NEAR(50, first["curve"][70].asDouble(), 1e-6);
}

TEST(DoseVolumeHistogramsTest, NamesWithSeparatorsAreQuotedInTheCsv)
{
  Velkora::Logging::EnableInfoLevel(false);
  Roi roi{"Lung, \"left\"", "", {Contour("1.2.3.4.1", {0, 0, 0, 5, 0, 0, 5, 5, 0})}};
  DicomStructureSet set(FullVelkoraDataset(ToText(StructureSet({roi}))));
  set.AddReferencedSlice("1.2.3.4.1", "1.2.3",
                         PlaneGeometry(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)), 2);
  DoseVolumeHistograms histograms(
      set, MakeGrid(Vector(-10, -10, -10), 2, 11, [](double, double, double) { return 1; }));
  while (!histograms.IsDone())
  {
    histograms.Step();
  }
  EXPECT_EQ(0u, histograms.FormatTableCsv().find("Structure,"));
  EXPECT_NE(std::string::npos,
            histograms.FormatTableCsv().find("\r\n\"Lung, \"\"left\"\"\",0.025,1.000,1.000,1.000"));
  EXPECT_NE(std::string::npos, histograms.FormatCurvesCsv(0.1).find(",\"Lung, \"\"left\"\" (%)\""));
}
