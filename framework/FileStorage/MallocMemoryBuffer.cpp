// The memory buffer over foreign allocations.
#include "FileStorage/MallocMemoryBuffer.h"

#include "Core/VelkoraException.h"

namespace Velkora
{
  // Owns a block of foreign memory together with the function that frees it. Assign and
  // MoveToString both go through Clear, as does the destructor, so a block is given back in one
  // place only.
  MallocMemoryBuffer::MallocMemoryBuffer() : buffer_(nullptr), size_(0), free_(nullptr) {}

  MallocMemoryBuffer::~MallocMemoryBuffer()
  {
    Clear();
  }

  void MallocMemoryBuffer::Clear()
  {
    // A zero-sized allocation may still be a pointer to give back.
    if (buffer_ != nullptr && free_ != nullptr)
    {
      free_(buffer_);
    }
    // Resetting the fields keeps a later Clear, or the destructor, from freeing the same block
    // twice.
    buffer_ = nullptr;
    size_ = 0;
    free_ = nullptr;
  }

  void MallocMemoryBuffer::Assign(void* buffer, size_t size, FreeFunction freeFunction)
  {
    // Runs before the checks, so a rejected Assign leaves this object empty and the caller still
    // owning the block.
    Clear();
    if (size != 0 && buffer == nullptr)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }
    if (size != 0 && freeFunction == nullptr)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange, "No valid free() function provided",
                             false);
    }
    buffer_ = buffer;
    size_ = size;
    free_ = freeFunction;
  }

  void MallocMemoryBuffer::MoveToString(std::string& target)
  {
    // With size 0 the pointer may be null, so an empty literal stands in for it.
    target.assign(size_ == 0 ? "" : static_cast<const char*>(buffer_), size_);
    Clear();
  }
} // namespace Velkora
