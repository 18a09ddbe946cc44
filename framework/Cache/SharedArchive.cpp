// The archive of objects under UUID keys: a map of shared objects and a key-only LRU index.
#include "Cache/SharedArchive.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

namespace Velkora
{
  // Keeps archive_ and lru_ on the same set of keys under one mutex, so insertions and removals
  // touch both. Add evicts the oldest key before it inserts, which keeps the count within
  // maxSize_. An Accessor locks, refreshes the key it finds, then holds the lock and a share of
  // the object. RemoveInternal takes no lock, so its callers must already hold mutex_.
  void SharedArchive::RemoveInternal(const std::string& id)
  {
    std::map<std::string, std::shared_ptr<IDynamicObject>>::iterator it = archive_.find(id);
    if (it != archive_.end())
    {
      archive_.erase(it);
      lru_.Invalidate(id);
    }
  }

  SharedArchive::SharedArchive(size_t maxSize) : maxSize_(maxSize)
  {
    if (maxSize == 0)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
  }

  std::string SharedArchive::Add(IDynamicObject* obj)
  {
    // Owned before the lock and the index calls, so an exception from them deletes the object
    // instead of leaking it.
    std::shared_ptr<IDynamicObject> owned(obj);
    if (owned == nullptr)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (archive_.size() >= maxSize_)
    {
      // The constructor refuses 0, so a full archive holds a key for GetOldest to return.
      RemoveInternal(lru_.GetOldest());
    }

    const std::string id = Toolbox::GenerateUuid();
    archive_[id] = owned;
    try
    {
      lru_.Add(id);
    }
    catch (...)
    {
      // An entry missing from the index could never be chosen for eviction.
      archive_.erase(id);
      throw;
    }
    return id;
  }

  void SharedArchive::Remove(const std::string& id)
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RemoveInternal(id);
  }

  void SharedArchive::List(std::list<std::string>& items)
  {
    items.clear();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const auto& item : archive_)
    {
      items.push_back(item.first);
    }
  }

  SharedArchive::Accessor::Accessor(SharedArchive& archive, const std::string& id)
      : lock_(archive.mutex_)
  {
    std::map<std::string, std::shared_ptr<IDynamicObject>>::iterator it = archive.archive_.find(id);
    if (it != archive.archive_.end())
    {
      archive.lru_.MakeMostRecent(id);
      item_ = it->second;
    }
  }

  IDynamicObject& SharedArchive::Accessor::GetItem() const
  {
    if (item_ == nullptr)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return *item_;
  }
} // namespace Velkora
