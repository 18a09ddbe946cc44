// A memory-bounded cache of strings, over the object cache.
#pragma once

#include "Cache/MemoryObjectCache.h"

#include <cstddef>
#include <string>

namespace Velkora
{
  // Thread-safe; each value is a private copy of what was added.
  class MemoryStringCache
  {
  private:
    MemoryObjectCache cache_;

  public:
    size_t GetMaximumSize();

    // In bytes; 0 raises ErrorCode_ParameterOutOfRange.
    void SetMaximumSize(size_t size);

    void Add(const std::string& key, const std::string& value);

    // `size` bytes from `buffer`, which may be null only for a size of 0.
    void Add(const std::string& key, const void* buffer, size_t size);

    void Invalidate(const std::string& key);

    // False, `value` being untouched, when the key is not cached.
    bool Fetch(std::string& value, const std::string& key);
  };
} // namespace Velkora
