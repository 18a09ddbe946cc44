// A memory buffer that owns one string.
#pragma once

#include "FileStorage/IMemoryBuffer.h"

#include <memory>
#include <string>

namespace Velkora
{
  class StringMemoryBuffer : public IMemoryBuffer
  {
  private:
    std::string buffer_;

  public:
    // Takes the content of `buffer`, which is left empty.
    static std::unique_ptr<IMemoryBuffer> CreateFromSwap(std::string& buffer);

    static std::unique_ptr<IMemoryBuffer> CreateFromCopy(const std::string& buffer);

    // Bytes [start, end) of `buffer` (0-based), the end being cut at the size of `buffer`.
    // ErrorCode_ParameterOutOfRange if `end` is before `start` or `start` beyond the size.
    static std::unique_ptr<IMemoryBuffer> CreateFromCopy(const std::string& buffer, size_t start,
                                                         size_t end);

    void MoveToString(std::string& target) override;

    const void* GetData() const override;

    size_t GetSize() const override { return buffer_.size(); }
  };
} // namespace Velkora
