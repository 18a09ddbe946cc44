// libFuzzer target: PngReader on arbitrary bytes must refuse or decode, never misbehave.
#include "FuzzImageCheck.h"
#include "Images/PngReader.h"
#include "VelkoraException.h"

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
  return 0;
}
