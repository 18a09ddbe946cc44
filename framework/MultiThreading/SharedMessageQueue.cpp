// The shared queue: one mutex over the list and its policy, one condition per event.
#include "MultiThreading/SharedMessageQueue.h"

#include "Core/VelkoraException.h"

#include <chrono>

namespace Velkora
{
  // The bound is fixed here for good, while the order may be switched later under the mutex.
  SharedMessageQueue::SharedMessageQueue(unsigned int maxSize) : maxSize_(maxSize), isFifo_(true) {}

  void SharedMessageQueue::Enqueue(IDynamicObject* message)
  {
    // Ownership is taken before anything can throw, so the message is deleted if the list fails to
    // allocate a node.
    std::unique_ptr<IDynamicObject> owned(message);
    if (owned == nullptr)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }

    std::lock_guard<std::mutex> lock(mutex_);
    // The size is tested before the insertion: with a maximum of 2, a third message joins the two
    // queued, and a fourth finds three and pushes one out.
    if (maxSize_ != 0 && queue_.size() > maxSize_)
    {
      // The oldest message: the front in FIFO mode, the back in LIFO mode.
      if (isFifo_)
      {
        queue_.pop_front();
      }
      else
      {
        queue_.pop_back();
      }
    }

    // Dequeue() takes the front in both modes, so the order depends only on the end chosen here.
    // Switching the policy leaves queued messages in place: 1 and 2 added in FIFO mode, then 3 in
    // LIFO mode, come out as 3, 1, 2.
    if (isFifo_)
    {
      queue_.push_back(std::move(owned));
    }
    else
    {
      queue_.push_front(std::move(owned));
    }
    // One message can satisfy only one consumer, so one is woken.
    elementAvailable_.notify_one();
  }

  std::unique_ptr<IDynamicObject> SharedMessageQueue::Dequeue(unsigned int millisecondsTimeout)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A wake-up proves nothing: it may be spurious, or another consumer may have taken the message
    // first. Each further pass waits for the full time-out again.
    while (queue_.empty())
    {
      if (millisecondsTimeout == 0)
      {
        elementAvailable_.wait(lock);
      }
      else if (elementAvailable_.wait_for(lock, std::chrono::milliseconds(millisecondsTimeout)) ==
                   std::cv_status::timeout &&
               queue_.empty())
      {
        // Reached only if the queue is still empty under the lock, so a message that arrives just
        // as the time runs out is still returned.
        return nullptr;
      }
    }

    std::unique_ptr<IDynamicObject> message = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.empty())
    {
      // Every thread in WaitEmpty() waits for this same state, so all are woken.
      emptied_.notify_all();
    }
    return message;
  }

  bool SharedMessageQueue::WaitEmpty(unsigned int millisecondsTimeout)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // If a producer refills the queue before this thread gets the mutex back, the wait goes on. A
    // true result describes only that moment.
    while (!queue_.empty())
    {
      if (millisecondsTimeout == 0)
      {
        emptied_.wait(lock);
      }
      else if (emptied_.wait_for(lock, std::chrono::milliseconds(millisecondsTimeout)) ==
                   std::cv_status::timeout &&
               !queue_.empty())
      {
        return false;
      }
    }
    return true;
  }

  void SharedMessageQueue::Clear()
  {
    Queue removed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The swap takes constant time, which keeps the lock short however many messages there are.
      removed.swap(queue_);
      if (!removed.empty())
      {
        emptied_.notify_all();
      }
    }
    // The messages are deleted outside the lock: a destructor may well use the queue again.
  }

  size_t SharedMessageQueue::GetSize() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

  bool SharedMessageQueue::IsFifoPolicy() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return isFifo_;
  }

  bool SharedMessageQueue::IsLifoPolicy() const
  {
    // The mutex is taken inside IsFifoPolicy(); it is not recursive, so locking it here as well
    // would deadlock.
    return !IsFifoPolicy();
  }

  void SharedMessageQueue::SetFifoPolicy()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    isFifo_ = true;
  }

  void SharedMessageQueue::SetLifoPolicy()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    isFifo_ = false;
  }
} // namespace Velkora
