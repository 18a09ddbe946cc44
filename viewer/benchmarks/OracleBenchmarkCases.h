// The benchmarks of the oracle's answer decoding, run by the framework's drivers of image
// benchmarks in both builds.
#pragma once

#include "Images/benchmarks/ImagesBenchmarkCases.h"

#include <vector>

namespace VelkoraKrale
{
  // Builds the inputs (a 512 x 512 CT-like preview) once; the cases keep them alive.
  void GetOracleBenchmarkCases(std::vector<Velkora::ImagesBenchmarkCase>& target);
} // namespace VelkoraKrale
