// libFuzzer target: PngReader on arbitrary bytes must refuse or decode, never misbehave.
#include "Core/VelkoraException.h"
#include "Images/PngReader.h"
#include "fuzz/FuzzImageCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

namespace
{
  volatile unsigned int sink = 0;

  // Mutated chunks nearly always fail their CRC, and libpng then stops before decoding
  // anything: a copy with every CRC recomputed lets the mutations reach the decoder.
  std::string WithValidChecksums(std::string png)
  {
    size_t position = 8;
    while (position + 12 <= png.size())
    {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(png.data()) + position;
      const uint64_t length = (uint64_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
      if (length > png.size() - position - 12)
      {
        break;
      }
      const uLong crc = crc32(0, p + 4, static_cast<uInt>(length + 4));
      for (int i = 0; i < 4; i++)
      {
        png[position + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
      }
      position += 12 + length;
    }
    return png;
  }

  void Decode(const std::string& content)
  {
    Velkora::PngReader reader;
    try
    {
      reader.ReadFromMemory(content);
      sink += Velkora::TouchEveryPixel(reader);
    }
    catch (const Velkora::VelkoraException&)
    {
      // Refusing bad input is the expected outcome; only crashes and bad accesses count.
    }
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string content(reinterpret_cast<const char*>(data), size);
  Decode(content);
  Decode(WithValidChecksums(content));
  return 0;
}
