// Cutting a large structure set (30 ROIs, 5,000 contours of 64 points on 167 CT slices) by the
// axial, coronal and sagittal planes of the views: the axial cut runs on every wheel step.
#include "Loaders/FullVelkoraDataset.h"
#include "Volumes/DicomStructureSet.h"

#include "Logging/Logging.h"
#include "support/StructureSetTags.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

using namespace VelkoraKrale;

namespace
{
  // One synthetic structure set is built on the first call of GetStructureSet() and shared by the
  // three benchmarks. It is written as tags text, parsed back into a DicomStructureSet, and then
  // told the plane of each slice its contours refer to. CutAll() holds the timing loop, which cuts
  // all structures into one layer, so the benchmarks differ only in the plane they pass.
  const size_t RoiCount = 30;
  const size_t ContoursPerRoi = 167; // 5,010 contours
  const size_t PointsPerContour = 64;
  const double SliceSpacing = 2.5;

  // The contours and AddReferencedSlice() both take their UID from here; the same k must give the
  // same text, or a contour would not find its slice.
  std::string SliceUid(size_t k)
  {
    return "1.2.826.0.1.3680043.2.1125.1." + std::to_string(k);
  }

  PlaneGeometry AxialPlane(double z)
  {
    return PlaneGeometry(Vector(-250, -250, z), Vector(1, 0, 0), Vector(0, 1, 0));
  }

  // Round ROIs of different sizes, spread over the body, each on every slice.
  const DicomStructureSet& GetStructureSet()
  {
    static const std::unique_ptr<DicomStructureSet> set = []
    {
      Velkora::Logging::EnableInfoLevel(false);
      std::vector<TestSupport::Roi> rois;
      for (size_t r = 0; r < RoiCount; r++)
      {
        TestSupport::Roi roi{"ROI " + std::to_string(r), "255\\128\\0", {}};
        // Centres go from x = -120 to 112 in steps of 8, while y cycles through seven values from
        // -60 to -36.
        const double cx = -120 + 8.0 * static_cast<double>(r);
        const double cy = -60 + 4.0 * static_cast<double>(r % 7);
        for (size_t k = 0; k < ContoursPerRoi; k++)
        {
          const double z = SliceSpacing * static_cast<double>(k);
          // Half a sine wave over the slices: about 10.3 at k = 0 and 40 at k = 83. The base of 10
          // keeps the end contours from shrinking to a point.
          const double radius = 10 + 30 * std::sin(3.14159 * (static_cast<double>(k) + 0.5) /
                                                   static_cast<double>(ContoursPerRoi));
          std::vector<double> points;
          for (size_t i = 0; i < PointsPerContour; i++)
          {
            // The angle stops one step short of the full turn, so the first point is not repeated
            // at the end.
            const double angle = 2 * 3.14159265358979 * static_cast<double>(i) / PointsPerContour;
            points.push_back(cx + radius * std::cos(angle));
            points.push_back(cy + radius * std::sin(angle));
            points.push_back(z);
          }
          roi.contours.push_back(TestSupport::Contour(SliceUid(k), points));
        }
        rois.push_back(roi);
      }
      auto result = std::make_unique<DicomStructureSet>(
          FullVelkoraDataset(TestSupport::ToText(TestSupport::StructureSet(rois))));
      for (size_t k = 0; k < ContoursPerRoi; k++)
      {
        result->AddReferencedSlice(SliceUid(k), "1.2.3", AxialPlane(SliceSpacing * k),
                                   SliceSpacing);
      }
      return result;
    }();
    return *set;
  }

  void CutAll(benchmark::State& state, const PlaneGeometry& plane)
  {
    // Fetched before the loop so that building the set is not timed.
    const DicomStructureSet& set = GetStructureSet();
    size_t chains = 0;
    for (auto _ : state)
    {
      // A new layer per iteration keeps chains from piling up, so the count is that of a single
      // cut.
      PolylineSceneLayer layer;
      for (size_t r = 0; r < set.GetStructuresCount(); r++)
      {
        set.CutStructure(layer, r, plane, 255, 128, 0);
      }
      chains = layer.GetChainCount();
      benchmark::DoNotOptimize(chains);
    }
    state.counters["chains"] = static_cast<double>(chains);
  }

  void BM_StructureSetAxialCut(benchmark::State& state)
  {
    // Slice 83 of 0 to 166 is the middle one, at z = 207.5, where the circles are largest.
    CutAll(state, AxialPlane(SliceSpacing * 83));
  }
  BENCHMARK(BM_StructureSetAxialCut)->Unit(benchmark::kMicrosecond);

  void BM_StructureSetCoronalCut(benchmark::State& state)
  {
    // The plane y = -55 is at most 19 from any ROI centre, so it crosses all of them around the
    // middle slices, where the radius nears 40.
    CutAll(state, PlaneGeometry(Vector(-250, -55, 400), Vector(1, 0, 0), Vector(0, 0, -1)));
  }
  BENCHMARK(BM_StructureSetCoronalCut)->Unit(benchmark::kMicrosecond);

  void BM_StructureSetSagittalCut(benchmark::State& state)
  {
    // The plane x = 0 reaches only the ROIs near it: r = 15 is centred on it, while r = 0, centred
    // at x = -120, lies wholly to one side.
    CutAll(state, PlaneGeometry(Vector(0, -250, 400), Vector(0, 1, 0), Vector(0, 0, -1)));
  }
  BENCHMARK(BM_StructureSetSagittalCut)->Unit(benchmark::kMicrosecond);
} // namespace
