// The deprecated page cache over an LRU index of owned pages.
#include "Deprecated/MemoryCache.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

namespace Velkora
{
  namespace Deprecated
  {
    // Keeps a bounded number of provider objects and drops the least recently used one to make
    // room. Access goes through Load, which reuses the page of an id or fills a new one from the
    // provider. The index holds raw pointers, so a page taken out of it must be deleted here, as
    // Load, Invalidate and the destructor do.
    MemoryCache::Page& MemoryCache::Load(const std::string& id)
    {
      Page* p = nullptr;
      if (index_.Contains(id, p))
      {
        LOG(TRACE) << "Reusing a cache page";
        index_.MakeMostRecent(id);
        return *p;
      }

      // Room is made before the provider is called, so a load that fails may still have cost the
      // cache its oldest page.
      if (index_.GetSize() == cacheSize_)
      {
        LOG(TRACE) << "Dropping the oldest cache page";
        index_.RemoveOldest(p);
        delete p;
      }

      std::unique_ptr<Page> page(new Page);
      page->id_ = id;
      page->content_.reset(provider_.Provide(id));
      if (page->content_ == nullptr)
      {
        throw VelkoraException(ErrorCode_NullPointer); // Nothing to cache for a provider's failure
      }

      LOG(TRACE) << "Registering new data in a cache page";
      // The unique_ptr owns the page until Add has returned, so an exception in Add frees it.
      index_.Add(id, page.get());
      return *page.release();
    }

    MemoryCache::MemoryCache(ICachePageProvider& provider, size_t cacheSize)
        : provider_(provider), cacheSize_(cacheSize)
    {
    }

    MemoryCache::~MemoryCache()
    {
      while (!index_.IsEmpty())
      {
        Page* page = nullptr;
        index_.RemoveOldest(page);
        delete page;
      }
    }

    IDynamicObject& MemoryCache::Access(const std::string& id)
    {
      return *Load(id).content_;
    }

    void MemoryCache::Invalidate(const std::string& id)
    {
      LOG(TRACE) << "Invalidating a cache page";
      Page* p = nullptr;
      if (index_.Contains(id, p))
      {
        index_.Invalidate(id);
        delete p;
      }
    }
  } // namespace Deprecated
} // namespace Velkora
