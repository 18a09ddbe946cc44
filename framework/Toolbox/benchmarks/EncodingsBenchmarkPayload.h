// The payload of the encodings benchmarks: the Base64 of a 200 kB JPEG as the web viewer's
// JPEG route sends it, with a header and entropy-coded bytes like a real one.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace Velkora
{
  // A JPEG's entropy-coded data is close to random; only the markers around it are fixed.
  inline std::string MakeJpegLikeBytes(size_t size)
  {
    static const uint8_t kHeader[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    std::string bytes(reinterpret_cast<const char*>(kHeader), sizeof(kHeader));
    std::mt19937 generator(1234);
    while (bytes.size() + 2 < size)
    {
      bytes.push_back(static_cast<char>(generator() >> 24));
    }
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xD9));
    return bytes;
  }

  const size_t kJpegPayloadSize = 200 * 1000;
} // namespace Velkora
