// Tests of the worker pool: steps in turn, runnables that throw, and the stop.
#include "MultiThreading/RunnableWorkersPool.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Velkora;

namespace
{
  // Runs `steps` times, then throws whatever `thrower` throws (or ends if it is empty).
  class Counted : public IRunnableBySteps
  {
  private:
    // Both counters belong to the test and must outlive the runnable, which the pool deletes. They
    // are atomic because workers write them while the test thread polls them.
    std::atomic<int>& steps_;
    std::atomic<int>& deleted_;
    int remaining_;
    std::function<void()> thrower_;

  public:
    Counted(std::atomic<int>& steps, std::atomic<int>& deleted, int count,
            std::function<void()> thrower = nullptr)
        : steps_(steps), deleted_(deleted), remaining_(count), thrower_(std::move(thrower))
    {
    }

    // Lets a test see the moment when the pool disposes of the runnable.
    ~Counted() override { deleted_++; }

    // True asks for another turn. With a count of 3 the results are true, true, false; with a
    // count of 2 and a thrower, the first step returns true and the second is counted before it
    // throws.
    bool Step() override
    {
      steps_++;
      remaining_--;
      if (remaining_ == 0 && thrower_)
      {
        thrower_();
      }
      return remaining_ > 0;
    }
  };

  // Polls every 2 ms and gives up after 10 seconds, so a pool that never gets there fails the test
  // instead of hanging it.
  bool WaitFor(const std::function<bool()>& condition)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
      if (std::chrono::steady_clock::now() > deadline)
      {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  class RunnableWorkersPoolTest : public TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST_F(RunnableWorkersPoolTest, RunsEachRunnableUntilItIsDoneThenDeletesIt)
{
  // The counters are declared before the pool so that they are destroyed after it: its destructor
  // may still delete runnables that write to them.
  std::atomic<int> steps(0);
  std::atomic<int> deleted(0);
  RunnableWorkersPool pool(2);
  pool.Add(new Counted(steps, deleted, 3));
  pool.Add(new Counted(steps, deleted, 1));
  // Deletion is the last thing that happens to a runnable, so once both are gone the step total is
  // final: 3 + 1 = 4.
  ASSERT_TRUE(WaitFor([&] { return deleted == 2; }));
  EXPECT_EQ(4, steps.load());
  EXPECT_TRUE(NothingWritten());
}

TEST_F(RunnableWorkersPoolTest, LogsAndDiscardsARunnableThatThrows)
{
  struct Case
  {
    const char* name;
    std::function<void()> thrower;
    const char* logged;
  };
  // One case for each kind of exception that is reported differently. std::bad_alloc is a
  // std::exception too, yet it must give its own message, and an int stands for types outside that
  // hierarchy.
  const Case cases[] = {
      {"framework", [] { throw VelkoraException(ErrorCode_BadFileFormat); },
       "Exception while handling some runnable object: Bad file format"},
      {"memory", [] { throw std::bad_alloc(); },
       "Not enough memory to handle some runnable object"},
      {"standard", [] { throw std::runtime_error("disk on fire"); },
       "std::exception while handling some runnable object: disk on fire"},
      {"foreign", [] { throw 42; }, "Native exception while handling some runnable object"},
  };

  // With one worker, the cases share a single thread, so a later case also shows that the earlier
  // exception did not stop the pool.
  RunnableWorkersPool pool(1);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::atomic<int> steps(0);
    std::atomic<int> deleted(0);
    pool.Add(new Counted(steps, deleted, 2, c.thrower));
    // The log is read right after this wait, so the test relies on the pool writing its message
    // before it deletes the runnable.
    ASSERT_TRUE(WaitFor([&] { return deleted == 1; }));
    EXPECT_EQ(2, steps.load()); // Not run again after the exception
    EXPECT_NE(std::string::npos, error_.str().find(c.logged)) << error_.str();
  }

  std::atomic<int> steps(0);
  std::atomic<int> deleted(0);
  pool.Add(new Counted(steps, deleted, 1)); // The worker lives on
  EXPECT_TRUE(WaitFor([&] { return deleted == 1; }));
}

TEST_F(RunnableWorkersPoolTest, StopRefusesNewWorkAndDeletesWhatIsQueued)
{
  std::atomic<int> steps(0);
  std::atomic<int> deleted(0);
  {
    // The inner block makes the destructor run on a pool that is stopped already, before the steps
    // are checked.
    RunnableWorkersPool pool(1);
    pool.Stop();
    pool.Stop(); // Nothing more to do
    EXPECT_EQ(ErrorCode_BadSequenceOfCalls,
              TestSupport::GetRaisedCode([&] { pool.Add(new Counted(steps, deleted, 1)); }));
    // The refused runnable was deleted by Add() itself, so a caller must not delete it after the
    // exception.
    EXPECT_EQ(1, deleted.load());
    // The pool is stopped here too, so this also fixes the order of the checks: null is reported
    // first.
    EXPECT_EQ(ErrorCode_NullPointer, TestSupport::GetRaisedCode([&] { pool.Add(nullptr); }));
  }
  EXPECT_EQ(0, steps.load());
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            TestSupport::GetRaisedCode([] { RunnableWorkersPool none(0); }));
}

// The last owner of a pool may be one of the runnables it runs: the pool goes without waiting for
// its workers, which end on their own and delete what was still queued.
TEST_F(RunnableWorkersPoolTest, APoolDestroyedByItsOwnRunnableLetsItsWorkersEnd)
{
  class Destroyer : public IRunnableBySteps
  {
  private:
    std::unique_ptr<RunnableWorkersPool>& pool_;
    std::atomic<bool>& destroyed_;

  public:
    Destroyer(std::unique_ptr<RunnableWorkersPool>& pool, std::atomic<bool>& destroyed)
        : pool_(pool), destroyed_(destroyed)
    {
    }

    bool Step() override
    {
      pool_.reset();
      destroyed_ = true;
      return false;
    }
  };

  std::atomic<int> steps(0);
  std::atomic<int> deleted(0);
  std::atomic<bool> destroyed(false);
  std::unique_ptr<RunnableWorkersPool> pool(new RunnableWorkersPool(2));
  pool->Add(new Counted(steps, deleted, 1000000000));
  pool->Add(new Destroyer(pool, destroyed));
  ASSERT_TRUE(WaitFor([&] { return destroyed.load(); }));
  EXPECT_TRUE(WaitFor([&] { return deleted == 1; }));
}
