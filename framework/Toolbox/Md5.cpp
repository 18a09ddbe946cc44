// The MD5 message digest of RFC 1321, fed in pieces: Append as often as needed, then Finish once.
#include "Toolbox/Md5.h"

#include "Core/VelkoraException.h"

#include <cstring>

namespace Velkora
{
  namespace
  {
    // Per-round shift amounts and the constants floor(abs(sin(i + 1)) * 2^32) of RFC 1321.
    const uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

    const uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};

    inline uint32_t RotateLeft(uint32_t x, uint32_t n)
    {
      return (x << n) | (x >> (32 - n));
    }

    // MD5 reads its words little-endian whatever the machine is.
    inline uint32_t ReadLittleEndian(const uint8_t* p)
    {
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }

    inline void WriteLittleEndian(uint8_t* p, uint32_t value)
    {
      for (int i = 0; i < 4; i++)
      {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
      }
    }
  } // namespace

  Md5::Md5() : byteCount_(0), finished_(false)
  {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    memset(block_, 0, sizeof(block_));
  }

  void Md5::Transform(const uint8_t* block)
  {
    uint32_t words[16];
    for (int i = 0; i < 16; i++)
    {
      words[i] = ReadLittleEndian(block + 4 * i);
    }

    uint32_t a = state_[0];
    uint32_t b = state_[1];
    uint32_t c = state_[2];
    uint32_t d = state_[3];

    for (uint32_t i = 0; i < 64; i++)
    {
      uint32_t f;
      uint32_t g;
      if (i < 16)
      {
        f = (b & c) | (~b & d);
        g = i;
      }
      else if (i < 32)
      {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      }
      else if (i < 48)
      {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      }
      else
      {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }

      const uint32_t rotated = RotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
      a = d;
      d = c;
      c = b;
      b = b + rotated;
    }

    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  void Md5::Append(const void* data, size_t size)
  {
    if (finished_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }

    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    size_t used = static_cast<size_t>(byteCount_ % 64);
    byteCount_ += size;

    if (used > 0)
    {
      const size_t missing = 64 - used;
      if (size < missing)
      {
        memcpy(block_ + used, bytes, size);
        return;
      }
      memcpy(block_ + used, bytes, missing);
      Transform(block_);
      bytes += missing;
      size -= missing;
    }

    while (size >= 64)
    {
      Transform(bytes);
      bytes += 64;
      size -= 64;
    }

    if (size > 0)
    {
      memcpy(block_, bytes, size);
    }
  }

  void Md5::Finish(uint8_t digest[16])
  {
    if (finished_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }

    // One 0x80 byte, zeros up to 56 bytes modulo 64, then the length in bits on 64 bits.
    const uint64_t bitCount = byteCount_ * 8;
    uint8_t padding[72] = {0x80};
    const size_t used = static_cast<size_t>(byteCount_ % 64);
    const size_t paddingSize = (used < 56) ? (56 - used) : (120 - used);
    Append(padding, paddingSize);

    uint8_t length[8];
    for (int i = 0; i < 8; i++)
    {
      length[i] = static_cast<uint8_t>(bitCount >> (8 * i));
    }
    Append(length, sizeof(length));

    for (int i = 0; i < 4; i++)
    {
      WriteLittleEndian(digest + 4 * i, state_[i]);
    }
    finished_ = true;
  }
} // namespace Velkora
