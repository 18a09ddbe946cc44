// A bounded producer/consumer queue of owned objects, first-in first-out or last-in first-out.
#pragma once

#include "Core/IDynamicObject.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace Velkora
{
  // Thread-safe; owns its messages until they are dequeued.
  class SharedMessageQueue
  {
  private:
    typedef std::list<std::unique_ptr<IDynamicObject>> Queue;

    unsigned int maxSize_;
    bool isFifo_;
    Queue queue_;
    mutable std::mutex mutex_;
    std::condition_variable elementAvailable_;
    std::condition_variable emptied_;

  public:
    // 0 for an unbounded queue. A bounded queue drops its oldest message when one arrives while
    // it holds more than `maxSize` messages, so it may hold up to `maxSize` + 1 of them.
    explicit SharedMessageQueue(unsigned int maxSize = 0);

    SharedMessageQueue(const SharedMessageQueue&) = delete;
    SharedMessageQueue& operator=(const SharedMessageQueue&) = delete;

    // Takes ownership of `message` (null raises ErrorCode_NullPointer).
    void Enqueue(IDynamicObject* message);

    // With `millisecondsTimeout` 0, waits as long as needed; otherwise null once a wait of that
    // long ends without a message.
    std::unique_ptr<IDynamicObject> Dequeue(unsigned int millisecondsTimeout);

    // True once the queue is empty; with a non-zero time-out, false if a wait of that long ends
    // while it is not.
    bool WaitEmpty(unsigned int millisecondsTimeout);

    void Clear();

    size_t GetSize() const;

    bool IsFifoPolicy() const;

    bool IsLifoPolicy() const;

    void SetFifoPolicy();

    void SetLifoPolicy();
  };
} // namespace Velkora
