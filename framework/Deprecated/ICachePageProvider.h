// The source of the pages of the deprecated page cache.
#pragma once

#include "Core/IDynamicObject.h"

#include <string>

namespace Velkora
{
  namespace Deprecated
  {
    class ICachePageProvider
    {
    public:
      virtual ~ICachePageProvider() {}

      // A new object, owned by the caller, holding the content for `id`.
      virtual IDynamicObject* Provide(const std::string& id) = 0;
    };
  } // namespace Deprecated
} // namespace Velkora
