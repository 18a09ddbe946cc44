// The counting semaphore.
#include "MultiThreading/Semaphore.h"

namespace Velkora
{
  Semaphore::Semaphore(unsigned int availableResources) : availableResources_(availableResources) {}

  void Semaphore::Acquire(unsigned int resourceCount)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [&] { return availableResources_ >= resourceCount; });
    availableResources_ -= resourceCount;
  }

  bool Semaphore::TryAcquire(unsigned int resourceCount)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (availableResources_ < resourceCount)
    {
      return false;
    }
    availableResources_ -= resourceCount;
    return true;
  }

  void Semaphore::Release(unsigned int resourceCount)
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      availableResources_ += resourceCount;
    }
    // Waking a single waiter would strand the others when several can now be satisfied (two
    // waiters of one resource each after a release of two); each re-checks the count.
    condition_.notify_all();
  }

  unsigned int Semaphore::GetAvailableResourcesCount() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return availableResources_;
  }

  Semaphore::Locker::Locker(Semaphore& that, unsigned int resourceCount)
      : that_(that), resourceCount_(resourceCount)
  {
    that_.Acquire(resourceCount_);
  }

  Semaphore::Locker::~Locker()
  {
    that_.Release(resourceCount_);
  }
} // namespace Velkora
