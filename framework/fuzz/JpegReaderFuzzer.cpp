// libFuzzer target: JpegReader on arbitrary bytes must refuse or decode, never misbehave.
#include "Core/VelkoraException.h"
#include "Images/JpegReader.h"
#include "fuzz/FuzzImageCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
  volatile unsigned int sink = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string content(reinterpret_cast<const char*>(data), size);
  Velkora::JpegReader reader;
  try
  {
    reader.ReadFromMemory(content);
    sink += Velkora::TouchEveryPixel(reader);
  }
  catch (const Velkora::VelkoraException&)
  {
    // Refusing bad input is the expected outcome; only crashes and bad accesses count.
  }
  return 0;
}
