// Tests of the shared queue: order, bound, time-outs and the waits for emptiness.
#include "MultiThreading/SharedMessageQueue.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace Velkora;

namespace
{
  // A message that carries a number and, if given a counter, keeps it equal to the number of live
  // instances. The counter is a plain int, so a test must join the other threads before it reads
  // it.
  class Number : public IDynamicObject
  {
  public:
    int value_;
    int* alive_;

    explicit Number(int value, int* alive = nullptr) : value_(value), alive_(alive)
    {
      if (alive_ != nullptr)
      {
        (*alive_)++;
      }
    }

    ~Number() override
    {
      if (alive_ != nullptr)
      {
        (*alive_)--;
      }
    }
  };

  // Suits a single consumer only: if another thread took the last message after the size check,
  // Dequeue(0) would wait without limit.
  std::vector<int> DrainAll(SharedMessageQueue& queue)
  {
    std::vector<int> values;
    while (queue.GetSize() > 0)
    {
      // The dequeued message lives until the end of this statement, long enough for its value to
      // be copied.
      values.push_back(dynamic_cast<Number&>(*queue.Dequeue(0)).value_);
    }
    return values;
  }
} // namespace

TEST(SharedMessageQueue, KeepsOrderAndBoundOfEachPolicy)
{
  struct Case
  {
    const char* name;
    unsigned int maxSize;
    bool lifo;
    std::vector<int> enqueued;
    std::vector<int> dequeued;
  };
  // In the last case, 3 finds 2 and 1 queued, more than the maximum of 1, so 1 is dropped from the
  // back and 3, 2 remain.
  const std::vector<Case> cases = {
      // The bound drops the oldest message only when more than the maximum are already queued.
      {"FIFO bounded to 2", 2, false, {1, 2, 3, 4}, {2, 3, 4}},
      {"FIFO unbounded", 0, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"LIFO unbounded", 0, true, {1, 2, 3}, {3, 2, 1}},
      {"LIFO bounded to 1", 1, true, {1, 2, 3}, {3, 2}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SharedMessageQueue queue(c.maxSize);
    EXPECT_TRUE(queue.IsFifoPolicy());
    if (c.lifo)
    {
      // Set before the first message, since the policy acts at insertion.
      queue.SetLifoPolicy();
      EXPECT_TRUE(queue.IsLifoPolicy());
    }
    for (int value : c.enqueued)
    {
      queue.Enqueue(new Number(value));
    }
    EXPECT_EQ(c.dequeued, DrainAll(queue));
  }
}

TEST(SharedMessageQueue, DequeueTimesOutOrWaitsForAProducer)
{
  SharedMessageQueue queue;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(nullptr, queue.Dequeue(50));
  // The 5 ms of slack allow for coarse timers.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));

  // The delay makes it likely that the consumer is already waiting when the message comes, but the
  // test passes in either order.
  std::thread producer(
      [&]
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Enqueue(new Number(7));
      });
  std::unique_ptr<IDynamicObject> message = queue.Dequeue(0);
  // Joined before the assertion, which may leave the function: destroying a joinable thread ends
  // the program.
  producer.join();
  ASSERT_NE(nullptr, message);
  EXPECT_EQ(7, dynamic_cast<Number&>(*message).value_);
  EXPECT_EQ(TestSupport::GetRaisedCode([&] { queue.Enqueue(nullptr); }), ErrorCode_NullPointer);
}

TEST(SharedMessageQueue, WaitEmptyFollowsConsumersAndClear)
{
  SharedMessageQueue queue;
  // On an empty queue, 0 returns at once rather than waiting for a change.
  EXPECT_TRUE(queue.WaitEmpty(0));
  EXPECT_TRUE(queue.WaitEmpty(10));

  int alive = 0;
  queue.Enqueue(new Number(1, &alive));
  queue.Enqueue(new Number(2, &alive));
  EXPECT_FALSE(queue.WaitEmpty(20));

  std::thread consumer(
      [&]
      {
        queue.Dequeue(0);
        queue.Dequeue(0);
      });
  EXPECT_TRUE(queue.WaitEmpty(0));
  // WaitEmpty() may return before the last message is deleted, as Dequeue() signals while it still
  // holds it. Only the join makes the count final.
  consumer.join();
  EXPECT_EQ(0, alive);

  queue.Enqueue(new Number(3, &alive));
  std::thread clearer(
      [&]
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Clear();
      });
  EXPECT_TRUE(queue.WaitEmpty(0));
  // Clear() also signals first and deletes afterwards, so the count is read after the join.
  clearer.join();
  EXPECT_EQ(0, alive);

  {
    // Never dequeued, this message must be deleted by the queue's own destructor.
    SharedMessageQueue owning;
    owning.Enqueue(new Number(4, &alive));
    EXPECT_EQ(1, alive);
  }
  EXPECT_EQ(0, alive);
}
