// The dose loader's handling of the pixel data of a 200 x 200 x 150 32-bit dose (the copy of the
// frames into the volume and the ranges with outlier rejection), next to a memcpy of the same
// bytes.
#include "Loaders/VelkoraMultiframeVolumeLoader.h"

#include "support/TestDoseInstance.h"
#include "support/TestLoadersContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  // Times one call, the fake oracle's delivery of 24,000,000 bytes of pixel data to a loader that
  // already has its other answers. Each pass builds a new context, volume and loader, feeds in the
  // tags, frame offsets and transfer syntax off the clock, then times the pixel answer alone. The
  // synthetic dose is built once and shared by both benchmarks and by the memcpy reference, so the
  // ratio compares equal byte counts. The measured seconds go both to the framework, as manual
  // time, and into the x_memcpy counter.
  const unsigned int Columns = 200;
  const unsigned int Rows = 200;
  const unsigned int Frames = 150;

  // A Gaussian-like dose: most voxels low, a hot centre.
  const std::string& PixelData()
  {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Both benchmarks call this before their loops, which keeps the construction out of the
    // timings.
    static const std::string bytes = []
    {
      std::vector<uint32_t> values;
      values.reserve(Columns * Rows * Frames);
      for (unsigned int z = 0; z < Frames; z++)
      {
        for (unsigned int y = 0; y < Rows; y++)
        {
          for (unsigned int x = 0; x < Columns; x++)
          {
            // The double constants keep the differences signed; in unsigned arithmetic x - 100
            // would wrap for x below 100. The centre voxel (100, 100, 75) has d2 = 0 and gets
            // 7000000; 20 voxels away d2 = 400 and the value halves to 3500000.
            const double d2 =
                (x - 100.0) * (x - 100.0) + (y - 100.0) * (y - 100.0) + (z - 75.0) * (z - 75.0);
            values.push_back(static_cast<uint32_t>(7000000.0 / (1.0 + d2 / 400.0)));
          }
        }
      }
      return TestDoseInstance::ToPixelData(values);
    }();
    return bytes;
  }

  double MemcpySeconds()
  {
    const std::string& source = PixelData();
    std::vector<char> target(source.size());
    const int iterations = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++)
    {
      memcpy(target.data(), source.data(), source.size());
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
  }

  void BM_DosePixelData200x200x150(benchmark::State& state)
  {
    const std::string& pixels = PixelData();
    const std::string tags = TestDoseInstance::ToTagsJson(TestDoseInstance::MakeDoseTags(
        Frames, {{Velkora::DICOM_TAG_COLUMNS, std::to_string(Columns)},
                 {Velkora::DICOM_TAG_ROWS, std::to_string(Rows)}}));
    std::string offsets;
    for (unsigned int i = 0; i < Frames; i++)
    {
      // One offset per frame, with the backslash before each but the first: 0, -2.5, -5 and so on
      // down to -372.5.
      offsets += (i == 0 ? "" : "\\") + std::to_string(-2.5 * i);
    }

    double seconds = 0;
    for (auto _ : state)
    {
      // A loader waiting for its pixel data; only their handling is timed.
      TestLoadersContext context;
      auto volume = std::make_shared<DicomVolumeImage>();
      auto loader = VelkoraMultiframeVolumeLoader::CreateLoader(context, volume, 0.0005f);
      FakeOracle& oracle = context.GetOracle();
      loader->LoadInstance("dose");
      oracle.Succeed(oracle.FindRunning("/instances/dose/tags"), tags);
      oracle.Succeed(oracle.FindRunning("/instances/dose/content/3004,000c"), offsets);
      oracle.Succeed(oracle.FindRunning("/instances/dose/metadata/TransferSyntax"),
                     "1.2.840.10008.1.2");
      // Looked up before the clock starts, so that the search is not part of the measured time.
      const size_t pixelRequest = oracle.FindRunning("/instances/dose/content/7fe0,0010/0");

      const auto start = std::chrono::steady_clock::now();
      oracle.Succeed(pixelRequest, pixels);
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      seconds += elapsed.count();
      state.SetIterationTime(elapsed.count());
      if (!loader->IsPixelDataLoaded())
      {
        state.SkipWithError("the dose did not load");
      }
    }
    state.counters["x_memcpy"] =
        (seconds / static_cast<double>(state.iterations())) / MemcpySeconds();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
  }
  // Without UseManualTime the framework would ignore SetIterationTime and report the untimed setup
  // of each pass as well.
  BENCHMARK(BM_DosePixelData200x200x150)->UseManualTime()->Unit(benchmark::kMillisecond);

  void BM_MemcpyOfTheSameBytes(benchmark::State& state)
  {
    const std::string& source = PixelData();
    std::vector<char> target(source.size());
    for (auto _ : state)
    {
      memcpy(target.data(), source.data(), source.size());
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
  }
  BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMillisecond);
} // namespace
