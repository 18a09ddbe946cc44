// Up to N objects kept under generated UUIDs, the least recently used one evicted when full.
#pragma once

#include "Cache/LeastRecentlyUsedIndex.h"
#include "Core/IDynamicObject.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velkora
{
  // Thread-safe: one recursive mutex, which an Accessor holds for its whole lifetime.
  class SharedArchive
  {
  private:
    size_t maxSize_;
    std::recursive_mutex mutex_;
    // Shared with the accessors: the thread that holds an accessor may still remove or evict its
    // object through the archive, and the object must outlive the accessor all the same.
    std::map<std::string, std::shared_ptr<IDynamicObject>> archive_;
    LeastRecentlyUsedIndex<std::string> lru_;

    void RemoveInternal(const std::string& id);

  public:
    // At least 1 item, else ErrorCode_ParameterOutOfRange.
    explicit SharedArchive(size_t maxSize);

    SharedArchive(const SharedArchive&) = delete;
    SharedArchive& operator=(const SharedArchive&) = delete;

    // Takes ownership of `obj` (null raises ErrorCode_NullPointer); returns its new key.
    std::string Add(IDynamicObject* obj);

    // A missing key is not an error.
    void Remove(const std::string& id);

    // Every key, in ascending order.
    void List(std::list<std::string>& items);

    // Finding the key makes it the most recent one.
    class Accessor
    {
    private:
      std::unique_lock<std::recursive_mutex> lock_;
      std::shared_ptr<IDynamicObject> item_;

    public:
      Accessor(SharedArchive& archive, const std::string& id);

      bool IsValid() const { return item_ != nullptr; }

      // ErrorCode_BadSequenceOfCalls if the key was not found.
      IDynamicObject& GetItem() const;
    };
  };
} // namespace Velkora
