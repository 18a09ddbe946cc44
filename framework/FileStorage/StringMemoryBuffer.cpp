// The string-backed memory buffer.
#include "FileStorage/StringMemoryBuffer.h"

#include "Core/VelkoraException.h"

#include <algorithm>

namespace Velkora
{
  // Builds memory buffers around one owned string, filled by a swap, which copies no bytes, or by
  // a copy of a whole string or of a range. The bytes leave through MoveToString, again by a swap.
  std::unique_ptr<IMemoryBuffer> StringMemoryBuffer::CreateFromSwap(std::string& buffer)
  {
    std::unique_ptr<StringMemoryBuffer> result(new StringMemoryBuffer);
    result->buffer_.swap(buffer);
    return result;
  }

  std::unique_ptr<IMemoryBuffer> StringMemoryBuffer::CreateFromCopy(const std::string& buffer)
  {
    std::unique_ptr<StringMemoryBuffer> result(new StringMemoryBuffer);
    result->buffer_ = buffer;
    return result;
  }

  std::unique_ptr<IMemoryBuffer> StringMemoryBuffer::CreateFromCopy(const std::string& buffer,
                                                                    size_t start, size_t end)
  {
    // Without this check, end - start would wrap around to a huge length.
    if (end < start || start > buffer.size())
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    std::unique_ptr<StringMemoryBuffer> result(new StringMemoryBuffer);
    // The end is cut before the subtraction: with 10 bytes, [8, 100) gives 10 - 8 = 2 bytes.
    result->buffer_ = buffer.substr(start, std::min(end, buffer.size()) - start);
    return result;
  }

  void StringMemoryBuffer::MoveToString(std::string& target)
  {
    // Without this, the swap would put the target's old content into this buffer.
    target.clear();
    target.swap(buffer_);
  }

  const void* StringMemoryBuffer::GetData() const
  {
    // data() of an empty string is not null, so the null pointer must be chosen explicitly.
    return buffer_.empty() ? nullptr : buffer_.data();
  }
} // namespace Velkora
