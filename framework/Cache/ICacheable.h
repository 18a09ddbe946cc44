// An object that a memory cache can hold: it tells how many bytes it occupies.
#pragma once

#include <cstddef>

namespace Velkora
{
  class ICacheable
  {
  public:
    virtual ~ICacheable() {}

    // Asked once, when the cache takes the object; the figure is kept until the object leaves.
    virtual size_t GetMemoryUsage() const = 0;
  };
} // namespace Velkora
