// Accumulates bytes that arrive in pieces and hands them back as one string.
#pragma once

#include <cstddef>
#include <list>
#include <string>

namespace Velkora
{
  // Small pieces are copied into a pending block (16 KiB by default) that becomes a chunk when
  // full; a piece at least as large as the block is kept as a chunk of its own.
  class ChunkedBuffer
  {
  private:
    size_t numBytes_; // in chunks_, the pending block excluded
    std::list<std::string> chunks_;
    std::string pendingBuffer_;
    size_t pendingPos_;

    void FlushPendingBuffer();

    void AddChunkInternal(const char* data, size_t size);

  public:
    ChunkedBuffer();

    ChunkedBuffer(const ChunkedBuffer&) = delete;
    ChunkedBuffer& operator=(const ChunkedBuffer&) = delete;

    size_t GetNumBytes() const { return numBytes_ + pendingPos_; }

    // Keeps what is held; 0 stores every piece as a chunk of its own.
    void SetPendingBufferSize(size_t size);

    size_t GetPendingBufferSize() const { return pendingBuffer_.size(); }

    void AddChunk(const void* data, size_t size);

    void AddChunk(const std::string& chunk);

    void AddChunk(std::string::const_iterator begin, std::string::const_iterator end);

    // Everything in arrival order; the buffer is then empty.
    void Flatten(std::string& result);

    void Clear();
  };
} // namespace Velkora
