// The physical limit that the viewer's benchmarks report themselves against: a memcpy of the
// same number of bytes, timed in the same run (the counter "x_memcpy").
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace VelkoraKrale
{
  // Seconds per memcpy of `bytes` bytes.
  inline double MemcpySeconds(size_t bytes)
  {
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes);
    const int iterations = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++)
    {
      std::memcpy(target.data(), source.data(), bytes);
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
  }

  // Runs `work` as the benchmark's body, then sets x_memcpy to its time over a memcpy of
  // `bytes` bytes.
  template <typename Work>
  void RunAgainstMemcpy(benchmark::State& state, size_t bytes, Work work)
  {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
      work();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["x_memcpy"] =
        (elapsed.count() / static_cast<double>(state.iterations())) / MemcpySeconds(bytes);
  }
} // namespace VelkoraKrale
