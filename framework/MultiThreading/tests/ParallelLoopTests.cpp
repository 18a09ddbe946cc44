// Tests of the parallel loop: every index once, the first failure handed back, the rest skipped.
#include "MultiThreading/ParallelLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Velkora;

TEST(ParallelLoop, CallsEachIndexOnceOnAtMostTheThreadsAsked)
{
  struct Case
  {
    size_t count;
    unsigned threads;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{3, 0}, Case{100, 1}, Case{1000, 8}})
  {
    std::vector<std::atomic<int>> calls(c.count);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    ParallelLoop::Run(c.count, c.threads,
                      [&](size_t i)
                      {
                        calls[i]++;
                        std::lock_guard<std::mutex> lock(mutex);
                        threads.insert(std::this_thread::get_id());
                      });
    for (size_t i = 0; i < c.count; i++)
      EXPECT_EQ(1, calls[i]) << "index " << i << " of " << c.count;
    EXPECT_LE(threads.size(), std::max(1u, c.threads)) << c.count;
  }
}

TEST(ParallelLoop, OneThreadRunsOnTheCallerInOrder)
{
  std::vector<size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  ParallelLoop::Run(5, 1,
                    [&](size_t i)
                    {
                      EXPECT_EQ(caller, std::this_thread::get_id());
                      order.push_back(i);
                    });
  EXPECT_EQ((std::vector<size_t>{0, 1, 2, 3, 4}), order);
}

TEST(ParallelLoop, RethrowsTheFirstFailureAndSkipsWhatIsLeft)
{
  std::atomic<size_t> calls(0);
  try
  {
    ParallelLoop::Run(10000, 4,
                      [&](size_t i)
                      {
                        calls++;
                        if (i == 0)
                          throw std::runtime_error("slice 0");
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                      });
    FAIL() << "no exception";
  }
  catch (const std::runtime_error& error)
  {
    EXPECT_STREQ("slice 0", error.what());
  }
  // The other threads stop soon after, far from the end (a second of work).
  EXPECT_LT(calls.load(), 5000u);
}

TEST(ParallelLoop, KeepsOneOfSeveralFailures)
{
  EXPECT_THROW(
      ParallelLoop::Run(50, 4, [](size_t i) { throw std::out_of_range(std::to_string(i)); }),
      std::out_of_range);
}
