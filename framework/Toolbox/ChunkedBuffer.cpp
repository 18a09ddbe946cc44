// Accumulates bytes that arrive in pieces and hands them back as one string.
#include "Toolbox/ChunkedBuffer.h"

#include <cstring>

namespace Velkora
{
  ChunkedBuffer::ChunkedBuffer() : numBytes_(0), pendingBuffer_(16384, '\0'), pendingPos_(0) {}

  void ChunkedBuffer::FlushPendingBuffer()
  {
    if (pendingPos_ > 0)
    {
      chunks_.emplace_back(pendingBuffer_.data(), pendingPos_);
      numBytes_ += pendingPos_;
      pendingPos_ = 0;
    }
  }

  void ChunkedBuffer::AddChunkInternal(const char* data, size_t size)
  {
    if (size == 0)
    {
      return;
    }
    if (pendingPos_ + size <= pendingBuffer_.size())
    {
      memcpy(&pendingBuffer_[pendingPos_], data, size);
      pendingPos_ += size;
      return;
    }

    FlushPendingBuffer();
    if (size >= pendingBuffer_.size()) // also when the pending block is disabled
    {
      chunks_.emplace_back(data, size);
      numBytes_ += size;
    }
    else
    {
      memcpy(&pendingBuffer_[0], data, size);
      pendingPos_ = size;
    }
  }

  void ChunkedBuffer::SetPendingBufferSize(size_t size)
  {
    FlushPendingBuffer();
    pendingBuffer_.assign(size, '\0');
  }

  void ChunkedBuffer::AddChunk(const void* data, size_t size)
  {
    AddChunkInternal(reinterpret_cast<const char*>(data), size);
  }

  void ChunkedBuffer::AddChunk(const std::string& chunk)
  {
    AddChunkInternal(chunk.data(), chunk.size());
  }

  void ChunkedBuffer::AddChunk(std::string::const_iterator begin, std::string::const_iterator end)
  {
    if (begin < end)
    {
      AddChunkInternal(&*begin, static_cast<size_t>(end - begin));
    }
  }

  void ChunkedBuffer::Flatten(std::string& result)
  {
    FlushPendingBuffer();
    if (chunks_.size() == 1)
    {
      result.swap(chunks_.front()); // one chunk needs no copy
      Clear();
      return;
    }
    // Appending into reserved room writes each byte once, where resize() would zero it first;
    // a `result` kept from an earlier call brings its capacity along.
    result.clear();
    result.reserve(numBytes_);
    for (const std::string& chunk : chunks_)
    {
      result.append(chunk);
    }
    Clear();
  }

  void ChunkedBuffer::Clear()
  {
    chunks_.clear();
    numBytes_ = 0;
    pendingPos_ = 0;
  }
} // namespace Velkora
