// A counting semaphore over a mutex and one condition.
#pragma once

#include <condition_variable>
#include <mutex>

namespace Velkora
{
  class Semaphore
  {
  private:
    unsigned int availableResources_;
    mutable std::mutex mutex_;
    std::condition_variable condition_;

  public:
    explicit Semaphore(unsigned int availableResources);

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits until `resourceCount` resources are available, then takes them.
    void Acquire(unsigned int resourceCount = 1);

    // Takes the resources only if they are available now.
    bool TryAcquire(unsigned int resourceCount = 1);

    // Wakes every waiter: several of them may be satisfied by what comes back.
    void Release(unsigned int resourceCount = 1);

    unsigned int GetAvailableResourcesCount() const;

    // Holds resources for its lifetime.
    class Locker
    {
    private:
      Semaphore& that_;
      unsigned int resourceCount_;

    public:
      explicit Locker(Semaphore& that, unsigned int resourceCount = 1);

      Locker(const Locker&) = delete;
      Locker& operator=(const Locker&) = delete;

      ~Locker();
    };
  };
} // namespace Velkora
