// The MD5 message digest of RFC 1321, fed in pieces: Append as often as needed, then Finish once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Velkora
{
  class Md5
  {
  private:
    uint32_t state_[4];
    uint64_t byteCount_;
    uint8_t block_[64];
    bool finished_;

    void Transform(const uint8_t* block);

  public:
    Md5();

    // ErrorCode_BadSequenceOfCalls once Finish has been called.
    void Append(const void* data, size_t size);

    // The 16 bytes of the digest; the object accepts nothing more afterwards.
    void Finish(uint8_t digest[16]);
  };
} // namespace Velkora
