// Receiver of the body of a POST or PUT request, created per request by a reader factory.
#pragma once

#include "VelkoraPluginInterface.h"

#include <cstdint>

namespace VelkoraPlugins
{
  class IChunkedRequestReader
  {
  public:
    virtual ~IChunkedRequestReader() {}

    // "data" may be null when "size" is 0.
    virtual void AddChunk(const void* data, uint32_t size) = 0;

    // Called once, after the last chunk; answers the request through "output".
    virtual void Execute(VelkoraPluginRestOutput* output) = 0;
  };
} // namespace VelkoraPlugins
