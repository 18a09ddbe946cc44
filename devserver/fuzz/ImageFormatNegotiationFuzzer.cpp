// libFuzzer target: an "Accept" header through the choice of a rendered image's encoding; JPEG
// only when the image can be one.
#include "common/HttpError.h"
#include "images/ImageFormatNegotiation.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string accept(reinterpret_cast<const char*>(data), size);
  for (bool jpegPossible : {false, true})
  {
    try
    {
      const ImageFormat format = ImageFormatNegotiation::Choose(accept, jpegPossible);
      if (format == ImageFormat_Jpeg && !jpegPossible)
        __builtin_trap();
      if (ImageFormatNegotiation::GetMimeType(format) == nullptr)
        __builtin_trap();
    }
    catch (const HttpError& e)
    {
      if (e.GetStatus() != 406)
        __builtin_trap();
    }
  }
  return 0;
}
