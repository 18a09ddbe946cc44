// Runs the iterations of a loop on a few threads and hands the first failure back to the caller.
#pragma once

#include <cstddef>
#include <functional>

namespace Velkora
{
  class ParallelLoop
  {
  public:
    // Calls `body(i)` once for each i in [0, count), on at most `threads` threads, the calling
    // thread being one of them (0 counts as 1). Returns once every thread has stopped. When a
    // call throws, the indices not yet started are skipped and the first exception is rethrown
    // here; the others are dropped.
    static void Run(size_t count, unsigned threads, const std::function<void(size_t index)>& body);
  };
} // namespace Velkora
