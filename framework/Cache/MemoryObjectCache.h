// A cache of objects bounded by their total memory usage, evicting the least recently used.
#pragma once

#include "Cache/ICacheable.h"
#include "Cache/LeastRecentlyUsedIndex.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace Velkora
{
  // Thread-safe. Readers hold an Accessor, which keeps the content lock for its lifetime: while
  // any accessor exists, nothing can be added, evicted or invalidated, so the object it gives
  // cannot be deleted under it. Lock order: content lock, then cache mutex.
  class MemoryObjectCache
  {
  private:
    class Item;

    std::mutex cacheMutex_;
    std::shared_mutex contentMutex_;
    size_t currentSize_;
    size_t maxSize_;
    LeastRecentlyUsedIndex<std::string, Item*> content_;

    // Under both locks: evicts the oldest items until the current size is at most `targetSize`.
    void Recycle(size_t targetSize);

  public:
    MemoryObjectCache();

    MemoryObjectCache(const MemoryObjectCache&) = delete;
    MemoryObjectCache& operator=(const MemoryObjectCache&) = delete;

    ~MemoryObjectCache();

    size_t GetCurrentSize();

    size_t GetMaximumSize();

    // In bytes; 0 raises ErrorCode_ParameterOutOfRange. Evicts at once down to the new maximum.
    void SetMaximumSize(size_t size);

    // Takes ownership of `value` (null raises ErrorCode_NullPointer). An object larger than the
    // maximum size is deleted without being cached; under a key already cached the old value
    // stays (it only becomes the most recent) and `value` is deleted.
    void Acquire(const std::string& key, ICacheable* value);

    // A missing key is not an error.
    void Invalidate(const std::string& key);

    size_t GetNumberOfItems();

    // Keeps the key's object alive and unchanged while it exists. With `unique`, excludes every
    // other accessor; otherwise shares the cache with other non-unique accessors. Never call the
    // cache's modifying operations from a thread that holds an accessor: they wait for it.
    class Accessor
    {
    private:
      std::unique_lock<std::shared_mutex> uniqueLock_;
      std::shared_lock<std::shared_mutex> sharedLock_;
      Item* item_;

    public:
      Accessor(MemoryObjectCache& cache, const std::string& key, bool unique);

      bool IsValid() const { return item_ != nullptr; }

      // ErrorCode_BadSequenceOfCalls if the key was not found.
      ICacheable& GetValue() const;

      // Local time, to the second, at which the object was given to the cache.
      const boost::posix_time::ptime& GetTime() const;
    };
  };
} // namespace Velkora
