// The unit of ownership handed to queues, caches, archives and command payloads.
#pragma once

namespace Velkora
{
  class IDynamicObject
  {
  public:
    virtual ~IDynamicObject() {}
  };
} // namespace Velkora
