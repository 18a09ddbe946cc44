// A memory buffer over bytes allocated elsewhere, given back through their own free function.
#pragma once

#include "FileStorage/IMemoryBuffer.h"

namespace Velkora
{
  class MallocMemoryBuffer : public IMemoryBuffer
  {
  public:
    typedef void (*FreeFunction)(void* buffer);

  private:
    void* buffer_;
    size_t size_;
    FreeFunction free_;

  public:
    MallocMemoryBuffer();

    MallocMemoryBuffer(const MallocMemoryBuffer&) = delete;
    MallocMemoryBuffer& operator=(const MallocMemoryBuffer&) = delete;

    ~MallocMemoryBuffer() override;

    void Clear();

    // Releases the current content first, then takes ownership of `buffer`. A non-zero size
    // needs a buffer (else ErrorCode_NullPointer) and a free function (else
    // ErrorCode_ParameterOutOfRange).
    void Assign(void* buffer, size_t size, FreeFunction freeFunction);

    void MoveToString(std::string& target) override;

    const void* GetData() const override { return buffer_; }

    size_t GetSize() const override { return size_; }
  };
} // namespace Velkora
