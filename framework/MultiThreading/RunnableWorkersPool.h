// A pool of worker threads that run step-wise tasks in turn, one step each.
#pragma once

#include "MultiThreading/IRunnableBySteps.h"

#include <cstddef>
#include <memory>

namespace Velkora
{
  class RunnableWorkersPool
  {
  private:
    struct PImpl;
    std::shared_ptr<PImpl> pimpl_;

  public:
    // Starts `countWorkers` threads at once (at least 1, else ErrorCode_ParameterOutOfRange).
    explicit RunnableWorkersPool(size_t countWorkers);

    RunnableWorkersPool(const RunnableWorkersPool&) = delete;
    RunnableWorkersPool& operator=(const RunnableWorkersPool&) = delete;

    // Stops the workers; runnables still queued are deleted unrun. Run by one of the pool's own
    // runnables (its last owner), it returns at once: the workers end within about 100 ms, and
    // the runnables still queued are deleted with the last of them.
    ~RunnableWorkersPool();

    // Takes ownership of `runnable` (null raises ErrorCode_NullPointer); once the pool is
    // stopped, ErrorCode_BadSequenceOfCalls (and `runnable` is deleted).
    void Add(IRunnableBySteps* runnable);

    // Waits for each worker to finish its current step (a stop is noticed within about 100 ms).
    // Nothing happens if the pool is stopped already; ErrorCode_BadSequenceOfCalls from one of
    // the pool's own workers, which cannot wait for itself.
    void Stop();
  };
} // namespace Velkora
