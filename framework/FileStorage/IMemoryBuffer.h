// Bytes handed out by a storage area's reads, whatever holds them.
#pragma once

#include <cstddef>
#include <string>

namespace Velkora
{
  class IMemoryBuffer
  {
  public:
    virtual ~IMemoryBuffer() {}

    // Moves the bytes into `target`; the buffer is empty afterwards.
    virtual void MoveToString(std::string& target) = 0;

    // Null when the buffer is empty.
    virtual const void* GetData() const = 0;

    virtual size_t GetSize() const = 0;
  };
} // namespace Velkora
