// Sorting the slices of a large CT series as the series loader does on its tags' arrival, next
// to std::sort of the bare depths of the same slices.
#include "Geometry/SlicesSorter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  // Both timings here work on the same 1000 shuffled axial planes, which ShuffledPlanes() builds
  // on first use and then hands out by reference. One benchmark fills a new SlicesSorter, sorts it
  // and derives the spacing; the other copies and sorts only the z values as doubles. After its
  // own loop, the sorter benchmark calls BareSortSeconds() and divides its mean iteration time by
  // that result, so the reported ratio depends less on the machine than the raw times do.
  const size_t SliceCount = 1000;

  // The loader's payload stands for an instance's parameters.
  class Payload : public Velkora::IDynamicObject
  {
  public:
    int index = 0;
  };

  const std::vector<PlaneGeometry>& ShuffledPlanes()
  {
    static const std::vector<PlaneGeometry> planes = []
    {
      std::vector<PlaneGeometry> result;
      for (size_t i = 0; i < SliceCount; i++)
      {
        // Depths run from -500 to 748.75 in even steps of 1.25, with the same axes on each plane,
        // so z alone orders the slices.
        result.emplace_back(Vector(-250, -250, -500 + 1.25 * static_cast<double>(i)),
                            Vector(1, 0, 0), Vector(0, 1, 0));
      }
      // The fixed seed repeats the same permutation from run to run, which keeps timings
      // comparable.
      std::shuffle(result.begin(), result.end(), std::mt19937(42));
      return result;
    }();
    return planes;
  }

  // Seconds per copy-and-sort of the slices' depths, the floor of any sorting of them.
  double BareSortSeconds()
  {
    std::vector<double> depths;
    for (const PlaneGeometry& plane : ShuffledPlanes())
    {
      depths.push_back(plane.GetOrigin()[2]);
    }
    const int iterations = 2000;
    std::vector<double> work;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++)
    {
      // Restores the shuffled order; without it, each iteration after the first would sort data
      // that is already sorted.
      work = depths;
      std::sort(work.begin(), work.end());
      benchmark::DoNotOptimize(work.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
  }

  void BM_SlicesSorter1000Shuffled(benchmark::State& state)
  {
    const std::vector<PlaneGeometry>& planes = ShuffledPlanes();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
      SlicesSorter sorter;
      sorter.Reserve(planes.size());
      for (const PlaneGeometry& plane : planes)
      {
        // One heap allocation per plane is part of the measured cost.
        sorter.Add(plane, new Payload);
      }
      double spacing = 0;
      const bool sorted = sorter.Sort() && sorter.ComputeSpacingBetweenSlices(spacing);
      benchmark::DoNotOptimize(sorted);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The clock was read before this call to BareSortSeconds(), so its 2000 sorts are not counted.
    // For example, 200 us per iteration against a bare 20 us gives 10.
    state.counters["x_bare_sort"] =
        (elapsed.count() / static_cast<double>(state.iterations())) / BareSortSeconds();
    state.SetItemsProcessed(state.iterations() * planes.size());
  }
  BENCHMARK(BM_SlicesSorter1000Shuffled)->Unit(benchmark::kMicrosecond);

  void BM_BareSortOf1000Depths(benchmark::State& state)
  {
    std::vector<double> depths;
    for (const PlaneGeometry& plane : ShuffledPlanes())
    {
      depths.push_back(plane.GetOrigin()[2]);
    }
    std::vector<double> work;
    for (auto _ : state)
    {
      work = depths;
      std::sort(work.begin(), work.end());
      benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * depths.size());
  }
  BENCHMARK(BM_BareSortOf1000Depths)->Unit(benchmark::kMicrosecond);
} // namespace
