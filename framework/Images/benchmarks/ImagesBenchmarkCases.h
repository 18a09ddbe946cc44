// The image benchmarks, each a framework call paired with the bare call it wraps, shared by the
// native (Google Benchmark) and WebAssembly (std::chrono under Node.js) drivers; the viewer's
// benchmarks of its own image paths run through the same drivers.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Velkora
{
  struct ImagesBenchmarkCase
  {
    std::string name;     // What the framework does
    std::string bareName; // The bare library call it is compared with
    std::function<void()> wrapped;
    std::function<void()> bare;
  };

  // Encodes the inputs (512 x 512 images) once; the cases keep them alive.
  void GetImagesBenchmarkCases(std::vector<ImagesBenchmarkCase>& target);

  // One line per case: both times in microseconds and their ratio (ImagesBenchmarkTable.cpp).
  void PrintImagesBenchmarkTable(const std::vector<ImagesBenchmarkCase>& cases,
                                 const std::vector<double>& wrappedMicroseconds,
                                 const std::vector<double>& bareMicroseconds);

  // Runs each case and its bare call with Google Benchmark (`argc` and `argv` are its options),
  // then prints the table (ImagesBenchmarkRunner.cpp).
  int RunImagesBenchmarkCases(int argc, char** argv, const std::vector<ImagesBenchmarkCase>& cases);

  // The same under Node.js, in interleaved rounds (ImagesBenchmarkRunnerWasm.cpp).
  int RunImagesBenchmarkCasesWasm(const std::vector<ImagesBenchmarkCase>& cases);
} // namespace Velkora
