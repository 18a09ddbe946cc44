// Runs benchmark cases under Node.js, timed with std::chrono (Google Benchmark is not built for
// the browser), and prints the same table as the native runner.
#include "Images/benchmarks/ImagesBenchmarkCases.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Velkora
{
  namespace
  {
    typedef std::chrono::steady_clock Clock;

    double TimeBatch(const std::function<void()>& f, unsigned int iterations)
    {
      const Clock::time_point start = Clock::now();
      for (unsigned int i = 0; i < iterations; i++)
      {
        f();
      }
      return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Enough iterations for a batch of about 20 ms.
    unsigned int CalibrateIterations(const std::function<void()>& f)
    {
      unsigned int iterations = 1;
      while (TimeBatch(f, iterations) < 0.02 && iterations < (1u << 20))
      {
        iterations *= 2;
      }
      return iterations;
    }
  } // namespace

  int RunImagesBenchmarkCasesWasm(const std::vector<ImagesBenchmarkCase>& cases)
  {
    // V8 first runs WebAssembly from a baseline compilation and swaps in optimised code later:
    // the calls of every case are interleaved over several rounds and the best batch of each
    // is kept, so that no case is measured before the code it shares with another is optimised.
    std::vector<unsigned int> wrappedIterations;
    std::vector<unsigned int> bareIterations;
    for (const ImagesBenchmarkCase& c : cases)
    {
      wrappedIterations.push_back(CalibrateIterations(c.wrapped));
      bareIterations.push_back(CalibrateIterations(c.bare));
    }

    std::vector<double> wrappedTimes(cases.size(), 1e30);
    std::vector<double> bareTimes(cases.size(), 1e30);
    for (int round = 0; round < 8; round++)
    {
      for (size_t i = 0; i < cases.size(); i++)
      {
        const double wrapped = TimeBatch(cases[i].wrapped, wrappedIterations[i]);
        const double bare = TimeBatch(cases[i].bare, bareIterations[i]);
        wrappedTimes[i] = std::min(wrappedTimes[i], wrapped * 1e6 / wrappedIterations[i]);
        bareTimes[i] = std::min(bareTimes[i], bare * 1e6 / bareIterations[i]);
      }
    }
    printf("WebAssembly (Node.js)");
    PrintImagesBenchmarkTable(cases, wrappedTimes, bareTimes);
    return 0;
  }
} // namespace Velkora
