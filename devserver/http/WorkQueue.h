// The queue in which requests wait for a thread to run their route, first come first served: a
// client whose route is slow (a JPEG, a compressed answer) delays the requests behind it by its
// turn only, so that under many clients every request waits about as long as the others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace KraleDevServer
{
  class WorkQueue
  {
  public:
    // `threads` run the jobs; at most `capacity` wait for one.
    WorkQueue(unsigned int threads, size_t capacity);

    // Stops: waits for the jobs that run, drops those that wait.
    ~WorkQueue();

    // False, and `job` is not run, when `capacity` jobs already wait. A job must not throw.
    bool TrySubmit(std::function<void()> job);

  private:
    void Run();

    size_t capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
  };
} // namespace KraleDevServer
