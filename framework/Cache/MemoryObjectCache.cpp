// The memory-bounded object cache: an LRU index of owned items and their recorded sizes.
#include "Cache/MemoryObjectCache.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace Velkora
{
  namespace
  {
    // In bytes: 104,857,600.
    const size_t DEFAULT_MAXIMUM_SIZE = 100 * 1024 * 1024;
  }

  // The size is recorded once: an object whose reported usage changes while it is cached would
  // otherwise make the current size drift, even below zero.
  class MemoryObjectCache::Item
  {
  private:
    std::unique_ptr<ICacheable> value_;
    boost::posix_time::ptime time_;
    size_t size_;

  public:
    // The size is read through the member because the parameter has been moved from by then; this
    // relies on `value_` being declared before `size_`. The value must not be null, which Acquire
    // checks beforehand.
    Item(std::unique_ptr<ICacheable> value, const boost::posix_time::ptime& time)
        : value_(std::move(value)), time_(time), size_(value_->GetMemoryUsage())
    {
    }

    ICacheable& GetValue() const { return *value_; }

    const boost::posix_time::ptime& GetTime() const { return time_; }

    size_t GetSize() const { return size_; }
  };

  // Ends because currentSize_ is the sum of the sizes of the cached items, so it reaches 0 when
  // the last one goes. With 90 bytes cached, a target of 70 and oldest items of 15 and 10, both
  // are evicted and 65 remain.
  void MemoryObjectCache::Recycle(size_t targetSize)
  {
    while (currentSize_ > targetSize)
    {
      Item* item = nullptr;
      // The index holds plain pointers and never deletes them, so a removed item must be deleted
      // here.
      content_.RemoveOldest(item);
      currentSize_ -= item->GetSize();
      delete item;
    }
  }

  MemoryObjectCache::MemoryObjectCache() : currentSize_(0), maxSize_(DEFAULT_MAXIMUM_SIZE) {}

  // Takes no lock, so every accessor must be gone and no other call may be running.
  MemoryObjectCache::~MemoryObjectCache()
  {
    // Not Recycle(0): it would stop before the empty objects, which weigh nothing.
    while (!content_.IsEmpty())
    {
      Item* item = nullptr;
      content_.RemoveOldest(item);
      delete item;
    }
  }

  // Needs the cache mutex alone, so it does not wait for accessors.
  size_t MemoryObjectCache::GetCurrentSize()
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    return currentSize_;
  }

  size_t MemoryObjectCache::GetMaximumSize()
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    return maxSize_;
  }

  void MemoryObjectCache::SetMaximumSize(size_t size)
  {
    if (size == 0)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    // Waits until the last accessor is gone.
    std::unique_lock<std::shared_mutex> contentLock(contentMutex_);
    std::lock_guard<std::mutex> cacheLock(cacheMutex_);
    Recycle(size);
    maxSize_ = size;
  }

  void MemoryObjectCache::Acquire(const std::string& key, ICacheable* value)
  {
    // Owned from the first line, so `value` is deleted on every path that does not cache it,
    // exceptions included.
    std::unique_ptr<ICacheable> owned(value);
    const boost::posix_time::ptime now = boost::posix_time::second_clock::local_time();
    if (owned == nullptr)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }

    // Made before the locks are taken: GetMemoryUsage runs outside them, and a rejected item is
    // destroyed only after they are released.
    std::unique_ptr<Item> item(new Item(std::move(owned), now));

    std::unique_lock<std::shared_mutex> contentLock(contentMutex_);
    std::lock_guard<std::mutex> cacheLock(cacheMutex_);

    const size_t size = item->GetSize();
    if (size > maxSize_)
    {
      return; // Too large to be cached: deleted with `item`
    }
    if (content_.Contains(key))
    {
      content_.MakeMostRecent(key); // The first value stays; the new one is deleted with `item`
      return;
    }

    // The size check above keeps this subtraction from wrapping. With a maximum of 100 and a new
    // object of 30, the cache shrinks to at most 70 first.
    Recycle(maxSize_ - size);
    content_.Add(key, item.get());
    // Released only after Add has succeeded; if Add throws, `item` still deletes the object.
    item.release();
    currentSize_ += size;
  }

  void MemoryObjectCache::Invalidate(const std::string& key)
  {
    std::unique_lock<std::shared_mutex> contentLock(contentMutex_);
    std::lock_guard<std::mutex> cacheLock(cacheMutex_);

    // Checked first because the index throws for an unknown key.
    if (content_.Contains(key))
    {
      Item* item = content_.Invalidate(key);
      currentSize_ -= item->GetSize();
      delete item;
    }
  }

  size_t MemoryObjectCache::GetNumberOfItems()
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    return content_.GetSize();
  }

  MemoryObjectCache::Accessor::Accessor(MemoryObjectCache& cache, const std::string& key,
                                        bool unique)
      : item_(nullptr)
  {
    // Only one of the two lock members is engaged. It is held until the accessor is destroyed,
    // even when the key is not found.
    if (unique)
    {
      uniqueLock_ = std::unique_lock<std::shared_mutex>(cache.contentMutex_);
    }
    else
    {
      sharedLock_ = std::shared_lock<std::shared_mutex>(cache.contentMutex_);
    }

    // Needed under the shared lock too, since concurrent readers all reorder the recency queue.
    std::lock_guard<std::mutex> cacheLock(cache.cacheMutex_);
    // An unknown key leaves `item_` null, which is what IsValid and the getters test.
    if (cache.content_.Contains(key, item_))
    {
      cache.content_.MakeMostRecent(key);
    }
  }

  ICacheable& MemoryObjectCache::Accessor::GetValue() const
  {
    if (item_ == nullptr)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return item_->GetValue();
  }

  const boost::posix_time::ptime& MemoryObjectCache::Accessor::GetTime() const
  {
    if (item_ == nullptr)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return item_->GetTime();
  }
} // namespace Velkora
