// What a renderer computes on the CPU when a slice changes, for a 512 x 512 slice: packing a CT
// slice into 16-bit texels, colouring a dose slice through its lookup table; each next to a
// memcpy of the same output bytes in the same run (x_memcpy). And the thick-line triangles of a
// structure contour of 2,000 points.
#include "OpenGL/LookupTableColoring.h"
#include "OpenGL/PackedFloatTexture.h"
#include "OpenGL/ThickLinesGeometry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  // Runs the renderers' CPU steps under Google Benchmark on a shared synthetic slice and an
  // elliptical contour. The packing and colouring benchmarks hand their body to a common wrapper,
  // which times the whole loop and then divides the mean by that of a memcpy of the output size.
  // The contour benchmark loops on its own and reports time only, without the ratio.
  const unsigned int Size = 512;

  const Velkora::Image& Slice()
  {
    // A function-local static, so the image is created once, on the first call, and the reference
    // stays valid for the rest of the run.
    static const Velkora::Image* slice = []
    {
      Velkora::Image* image = new Velkora::Image(Velkora::PixelFormat_Float32, Size, Size);
      for (unsigned int y = 0; y < Size; y++)
      {
        float* row = static_cast<float*>(image->GetRow(y));
        for (unsigned int x = 0; x < Size; x++)
        {
          row[x] = -1000.0f + static_cast<float>((x * 7 + y * 13) % 4000);
        }
      }
      return image;
    }();
    return *slice;
  }

  // Seconds per memcpy of `bytes` bytes.
  double MemcpySeconds(size_t bytes)
  {
    // Filling both buffers here touches their memory before the clock starts, so first-access page
    // faults stay out of the copy time.
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes);
    const int iterations = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++)
    {
      std::memcpy(target.data(), source.data(), bytes);
      // These two calls make each copy's result count as observed; otherwise the compiler could
      // drop repeated copies of unchanged data.
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
  }

  template <typename Work>
  void RunAgainstMemcpy(benchmark::State& state, size_t outputBytes, Work work)
  {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
      work();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The memcpy is timed after the loop has ended, so it adds nothing to the elapsed time. A body
    // averaging 300 microseconds against a 100 microsecond copy gives 3.
    state.counters["x_memcpy"] =
        (elapsed.count() / static_cast<double>(state.iterations())) / MemcpySeconds(outputBytes);
  }

  void BM_PackFloatSlice512(benchmark::State& state)
  {
    // Three bytes per pixel, 786432 in all, against four for the RGBA target of the colouring
    // benchmark.
    RunAgainstMemcpy(state, Size * Size * 3,
                     []
                     {
                       PackedFloatTexture packed(Slice());
                       benchmark::DoNotOptimize(packed.GetTexture().GetConstBuffer());
                     });
  }

  void BM_ColourDoseSlice512(benchmark::State& state)
  {
    std::string lut(1024, '\x7f');
    Velkora::Image target(Velkora::PixelFormat_RGBA32, Size, Size);
    // The target and table are made once outside the body and captured by reference, which is
    // sound because the wrapper finishes before they go out of scope.
    RunAgainstMemcpy(state, Size * Size * 4,
                     [&]
                     {
                       LookupTableColoring::Apply(target, Slice(), -1000, 3000, lut, false);
                       benchmark::DoNotOptimize(target.GetConstBuffer());
                     });
  }

  void BM_ThickLinesOfAContour2000(benchmark::State& state)
  {
    PolylineSceneLayer layer;
    PolylineSceneLayer::Points points;
    for (int i = 0; i < 2000; i++)
    {
      const double angle = 2 * M_PI * i / 2000.0;
      points.emplace_back(100 * std::cos(angle), 80 * std::sin(angle));
    }
    // The chain is built before the loop, so only the conversion of its points into triangles is
    // timed.
    layer.AppendChain(points, true, 255, 0, 0);
    for (auto _ : state)
    {
      ThickLinesGeometry geometry(layer);
      benchmark::DoNotOptimize(geometry.GetCoords().data());
    }
  }
} // namespace

// The functions have internal linkage, so they must be registered in this same source file.
// Microseconds suit work on a single slice.
BENCHMARK(BM_PackFloatSlice512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourDoseSlice512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThickLinesOfAContour2000)->Unit(benchmark::kMicrosecond);
