// The ratio table that closes the benchmark runs of both builds.
#include "Images/benchmarks/ImagesBenchmarkCases.h"

#include <cstdio>

namespace Velkora
{
  // Prints one row per case with both timings in microseconds and wrapped / bare as the ratio, so
  // 2.00 means the framework took twice as long. Both timing vectors are indexed by case position
  // and need an entry for each case.
  void PrintImagesBenchmarkTable(const std::vector<ImagesBenchmarkCase>& cases,
                                 const std::vector<double>& wrappedMicroseconds,
                                 const std::vector<double>& bareMicroseconds)
  {
    printf("\n%-62s %12s %12s %7s  %s\n", "case", "framework us", "bare us", "ratio", "bare call");
    for (size_t i = 0; i < cases.size(); i++)
    {
      printf("%-62s %12.1f %12.1f %7.2f  %s\n", cases[i].name.c_str(), wrappedMicroseconds[i],
             bareMicroseconds[i], wrappedMicroseconds[i] / bareMicroseconds[i],
             cases[i].bareName.c_str());
    }
    fflush(stdout);
  }
} // namespace Velkora
