// The older page cache: a fixed number of pages, filled on demand by a provider.
#pragma once

#include "Cache/LeastRecentlyUsedIndex.h"
#include "Deprecated/ICachePageProvider.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Velkora
{
  namespace Deprecated
  {
    // Not thread-safe. Superseded by MemoryObjectCache, which bounds memory rather than pages.
    class MemoryCache
    {
    private:
      struct Page
      {
        std::string id_;
        std::unique_ptr<IDynamicObject> content_;
      };

      ICachePageProvider& provider_;
      size_t cacheSize_;
      LeastRecentlyUsedIndex<std::string, Page*> index_;

      Page& Load(const std::string& id);

    public:
      // `provider` must outlive the cache. A cache of 0 pages fails on its first load with
      // ErrorCode_BadSequenceOfCalls.
      MemoryCache(ICachePageProvider& provider, size_t cacheSize);

      MemoryCache(const MemoryCache&) = delete;
      MemoryCache& operator=(const MemoryCache&) = delete;

      ~MemoryCache();

      // The content for `id`, valid until the next call to the cache.
      IDynamicObject& Access(const std::string& id);

      void Invalidate(const std::string& id);
    };
  } // namespace Deprecated
} // namespace Velkora
