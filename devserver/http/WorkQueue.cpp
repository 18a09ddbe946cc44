// The queue in which requests wait for a thread to run their route, first come first served: a
// client whose route is slow (a JPEG, a compressed answer) delays the requests behind it by its
// turn only, so that under many clients every request waits about as long as the others.
#include "http/WorkQueue.h"

#include <algorithm>

namespace KraleDevServer
{
  WorkQueue::WorkQueue(unsigned int threads, size_t capacity) : capacity_(capacity)
  {
    for (unsigned int i = 0; i < std::max(1u, threads); i++)
      threads_.emplace_back(&WorkQueue::Run, this);
  }

  WorkQueue::~WorkQueue()
  {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      dropped.swap(jobs_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
      thread.join();
    // The dropped jobs (and what they hold) go here, outside the lock.
  }

  bool WorkQueue::TrySubmit(std::function<void()> job)
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || jobs_.size() >= capacity_)
        return false;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

  void WorkQueue::Run()
  {
    for (;;)
    {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this]() { return stopping_ || !jobs_.empty(); });
        if (stopping_)
          return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
} // namespace KraleDevServer
