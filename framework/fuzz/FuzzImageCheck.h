// Shared by the image fuzzers: reads every byte that a decoded view claims to hold, so that
// AddressSanitizer catches a view larger than its pixels.
#pragma once

#include "Images/ImageAccessor.h"

#include <cstddef>
#include <cstdint>

namespace Velkora
{
  inline unsigned int TouchEveryPixel(const ImageAccessor& image)
  {
    const size_t rowSize = static_cast<size_t>(image.GetWidth()) * image.GetBytesPerPixel();
    unsigned int sum = 0;
    for (unsigned int y = 0; y < image.GetHeight(); y++)
    {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetConstRow(y));
      for (size_t x = 0; x < rowSize; x++)
      {
        sum += row[x];
      }
    }
    return sum;
  }
} // namespace Velkora
