// Tests of the counting semaphore.
#include "MultiThreading/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Velkora;

TEST(Semaphore, TakesOnlyWhatIsAvailable)
{
  Semaphore semaphore(2);
  EXPECT_FALSE(semaphore.TryAcquire(3));
  EXPECT_EQ(2u, semaphore.GetAvailableResourcesCount());
  semaphore.Acquire(2);
  EXPECT_FALSE(semaphore.TryAcquire(1));
  semaphore.Release(1);
  EXPECT_TRUE(semaphore.TryAcquire(1));
  EXPECT_EQ(0u, semaphore.GetAvailableResourcesCount());
  {
    semaphore.Release(1);
    Semaphore::Locker locker(semaphore);
    EXPECT_EQ(0u, semaphore.GetAvailableResourcesCount());
  }
  EXPECT_EQ(1u, semaphore.GetAvailableResourcesCount());
}

// One release of three resources must let all three single-resource waiters through.
TEST(Semaphore, ReleaseWakesEveryWaiterItCanSatisfy)
{
  Semaphore semaphore(0);
  std::atomic<int> passed(0);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; i++)
  {
    waiters.emplace_back(
        [&]
        {
          semaphore.Acquire(1);
          passed++;
        });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30)); // Let them all wait
  semaphore.Release(3);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (passed < 3 && std::chrono::steady_clock::now() < deadline)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(3, passed.load());
  if (passed < 3)
  {
    semaphore.Release(3); // Unblock the stranded waiters so that the test can end
  }
  for (std::thread& waiter : waiters)
  {
    waiter.join();
  }
}
