// Keys ordered by recency of use, each with an optional payload: the common core of the caches.
#pragma once

#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"

#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace Velkora
{
  // The payload of an index that carries none.
  struct NullType
  {
  };

  // Not thread-safe: the caches that use it hold their own locks. Every key is both in the
  // ordered index and in the recency queue (most recent at the front), exactly once.
  template <typename T, typename Payload = NullType>
  class LeastRecentlyUsedIndex
  {
  private:
    typedef std::list<std::pair<T, Payload>> Queue;
    typedef std::map<T, typename Queue::iterator> Index;

    Index index_;
    Queue queue_;

    typename Index::iterator FindExisting(const T& id)
    {
      typename Index::iterator it = index_.find(id);
      if (it == index_.end())
      {
        throw VelkoraException(ErrorCode_InexistentItem);
      }
      return it;
    }

  public:
    // ErrorCode_BadSequenceOfCalls if the key is already there. The key becomes the most recent.
    void Add(const T& id, const Payload& payload = Payload())
    {
      if (index_.find(id) != index_.end())
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
      queue_.push_front(std::make_pair(id, payload));
      try
      {
        index_[id] = queue_.begin();
      }
      catch (...)
      {
        queue_.pop_front();
        throw;
      }
    }

    // ErrorCode_InexistentItem for an unknown key.
    void MakeMostRecent(const T& id)
    {
      typename Index::iterator it = FindExisting(id);
      queue_.splice(queue_.begin(), queue_, it->second);
    }

    // ErrorCode_InexistentItem for an unknown key; returns the payload of the removed key.
    Payload Invalidate(const T& id)
    {
      typename Index::iterator it = FindExisting(id);
      Payload payload = it->second->second;
      queue_.erase(it->second);
      index_.erase(it);
      return payload;
    }

    // ErrorCode_BadSequenceOfCalls on an empty index; returns the key of the removed entry.
    T RemoveOldest(Payload& payload)
    {
      if (IsEmpty())
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
      std::pair<T, Payload> oldest = queue_.back();
      index_.erase(oldest.first);
      queue_.pop_back();
      payload = oldest.second;
      return oldest.first;
    }

    T RemoveOldest()
    {
      Payload ignored;
      return RemoveOldest(ignored);
    }

    bool Contains(const T& id) const { return index_.find(id) != index_.end(); }

    // As Contains, also giving the key's payload (`payload` is untouched for an unknown key).
    bool Contains(const T& id, Payload& payload) const
    {
      typename Index::const_iterator it = index_.find(id);
      if (it == index_.end())
      {
        return false;
      }
      payload = it->second->second;
      return true;
    }

    size_t GetSize() const { return index_.size(); }

    bool IsEmpty() const { return index_.empty(); }

    // ErrorCode_BadSequenceOfCalls on an empty index.
    const T& GetOldest() const
    {
      if (IsEmpty())
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
      return queue_.back().first;
    }
  };
} // namespace Velkora
