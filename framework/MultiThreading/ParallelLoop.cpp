// Runs the iterations of a loop on a few threads and hands the first failure back to the caller.
#include "MultiThreading/ParallelLoop.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Velkora
{
  void ParallelLoop::Run(size_t count, unsigned threads,
                         const std::function<void(size_t index)>& body)
  {
    std::atomic<size_t> next(0);
    std::mutex failureMutex;
    std::exception_ptr failure;

    const auto work = [&]()
    {
      for (size_t i = next++; i < count; i = next++)
      {
        try
        {
          body(i);
        }
        catch (...)
        {
          std::lock_guard<std::mutex> lock(failureMutex);
          if (!failure)
            failure = std::current_exception();
          next = count; // the other threads stop after their current iteration
          return;
        }
      }
    };

    const size_t workers = std::min<size_t>(count, std::max(1u, threads));
    std::vector<std::thread> started;
    try
    {
      for (size_t i = 1; i < workers; i++)
        started.emplace_back(work);
    }
    catch (...)
    {
      // No more threads to be had: those started and the caller's share the work.
    }
    work();
    for (std::thread& thread : started)
      thread.join();
    if (failure)
      std::rethrow_exception(failure);
  }
} // namespace Velkora
