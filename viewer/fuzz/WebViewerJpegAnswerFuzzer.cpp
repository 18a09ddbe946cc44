// libFuzzer target: the decoding of the web-viewer plug-in's JPEG answers must refuse or decode,
// never misbehave. The first byte picks the expected pixel format and how the rest is used:
// either as the whole JSON answer, or as the JPEG inside a well-formed answer whose stretch
// range and flags come from the next bytes, so that both the JSON checks and the JPEG and
// stretch paths are explored.
#include "Core/VelkoraException.h"
#include "Images/ImageAccessor.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Toolbox/Toolbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
  volatile unsigned int sink = 0;

  const Velkora::PixelFormat FORMATS[] = {
      Velkora::PixelFormat_Grayscale8,  Velkora::PixelFormat_RGB24,
      Velkora::PixelFormat_Grayscale16, Velkora::PixelFormat_SignedGrayscale16,
      Velkora::PixelFormat_Float32,
  };

  int32_t ReadInt32(const uint8_t* data)
  {
    int32_t value;
    memcpy(&value, data, sizeof(value));
    return value;
  }

  // Low and high from the input, mostly within the range of the 16-bit formats.
  std::string MakeAnswer(const uint8_t* data, size_t size)
  {
    const uint8_t flags = data[0];
    int32_t low = ReadInt32(data + 1);
    int32_t high = ReadInt32(data + 5);
    if (flags & 4)
    {
      low = low % 70000;
      high = high % 70000;
    }
    std::string jpeg(reinterpret_cast<const char*>(data + 9), size - 9);
    std::string base64;
    Velkora::Toolbox::EncodeBase64(base64, jpeg);
    return std::string("{\"Velkora\":{\"PixelData\":\"") + base64 +
           "\",\"Compression\":\"Jpeg\",\"Stretched\":" + ((flags & 1) ? "true" : "false") +
           ",\"IsSigned\":" + ((flags & 2) ? "true" : "false") +
           ",\"StretchLow\":" + std::to_string(low) + ",\"StretchHigh\":" + std::to_string(high) +
           "}}";
  }

  void Check(const Velkora::ImageAccessor& image, Velkora::PixelFormat expected)
  {
    if (image.GetFormat() != expected)
    {
      abort(); // A decoded answer always has the format its command expects.
    }
    const size_t rowSize = static_cast<size_t>(image.GetWidth()) * image.GetBytesPerPixel();
    for (unsigned int y = 0; y < image.GetHeight(); y++)
    {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetConstRow(y));
      for (size_t x = 0; x < rowSize; x++)
      {
        sink += row[x];
      }
    }
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
  {
    return 0;
  }
  const Velkora::PixelFormat expected =
      FORMATS[(data[0] & 0x7f) % (sizeof(FORMATS) / sizeof(FORMATS[0]))];
  const bool wrap = (data[0] & 0x80) != 0;
  if (wrap && size < 10)
  {
    return 0;
  }
  const std::string answer = wrap ? MakeAnswer(data + 1, size - 1)
                                  : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

  VelkoraKrale::GetVelkoraWebViewerJpegCommand command;
  command.SetExpectedPixelFormat(expected);
  try
  {
    const std::unique_ptr<Velkora::ImageAccessor> image = command.DecodeAnswer(answer);
    Check(*image, expected);
  }
  catch (const Velkora::VelkoraException&)
  {
    // Refusing bad input is the expected outcome; only crashes and bad accesses count.
  }
  return 0;
}
