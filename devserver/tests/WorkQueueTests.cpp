// Tests of WorkQueue: jobs run in the order they came, and a full queue refuses more.
#include "http/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace KraleDevServer;

namespace
{
  // Holds the jobs that wait on it until it is opened.
  class Gate
  {
  public:
    void Wait()
    {
      std::unique_lock<std::mutex> lock(mutex_);
      opened_.wait(lock, [this]() { return open_; });
    }

    void Open()
    {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
      }
      opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
  };
} // namespace

TEST(WorkQueue, JobsRunFirstComeFirstServed)
{
  Gate gate;
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> done(0);
  {
    WorkQueue queue(1, 100);
    ASSERT_TRUE(queue.TrySubmit([&]() { gate.Wait(); }));
    for (int i = 0; i < 50; i++)
    {
      ASSERT_TRUE(queue.TrySubmit(
          [&, i]()
          {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            done++;
          }));
    }
    gate.Open();
    while (done < 50)
      std::this_thread::yield();
  }
  for (int i = 0; i < 50; i++)
    EXPECT_EQ(i, order[static_cast<size_t>(i)]);
}

TEST(WorkQueue, AFullQueueRefusesMoreUntilItDrains)
{
  Gate gate;
  std::atomic<int> started(0), done(0);
  WorkQueue queue(2, 3);
  for (int i = 0; i < 2; i++)
    ASSERT_TRUE(queue.TrySubmit(
        [&]()
        {
          started++;
          gate.Wait();
          done++;
        }));
  while (started < 2)
    std::this_thread::yield();
  // Both threads are busy: three may wait, the fourth is refused.
  for (int i = 0; i < 3; i++)
    EXPECT_TRUE(queue.TrySubmit([&]() { done++; }));
  EXPECT_FALSE(queue.TrySubmit([&]() { done++; }));
  gate.Open();
  while (done < 5)
    std::this_thread::yield();
  EXPECT_TRUE(queue.TrySubmit([]() {}));
}
