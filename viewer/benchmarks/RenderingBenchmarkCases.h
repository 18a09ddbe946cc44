// The benchmarks of what the WebGL renderers compute on the CPU when a layer changes, run by the
// framework's drivers of image benchmarks in both builds.
#pragma once

#include "Images/benchmarks/ImagesBenchmarkCases.h"

#include <vector>

namespace VelkoraKrale
{
  // Builds the inputs (a 512 x 512 slice, a contour of 2,000 points) once; the cases keep them
  // alive.
  void GetRenderingBenchmarkCases(std::vector<Velkora::ImagesBenchmarkCase>& target);
} // namespace VelkoraKrale
