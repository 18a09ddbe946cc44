// Small helpers shared by the image tests: pixel access by value.
#pragma once

#include "Images/ImageAccessor.h"

#include <cstdint>
#include <cstring>

namespace Velkora
{
  namespace ImageTestHelpers
  {
    // x counts units of sizeof(T), not pixels: with uint16_t on RGB48, x = 3 is the second pixel's
    // first sample. memcpy allows rows that are not aligned for T.
    template <typename T>
    T GetPixel(const ImageAccessor& image, unsigned int x, unsigned int y)
    {
      T value;
      memcpy(&value, static_cast<const uint8_t*>(image.GetConstRow(y)) + x * sizeof(T), sizeof(T));
      return value;
    }

    template <typename T>
    void SetPixel(ImageAccessor& image, unsigned int x, unsigned int y, T value)
    {
      memcpy(static_cast<uint8_t*>(image.GetRow(y)) + x * sizeof(T), &value, sizeof(T));
    }

    // Here x is scaled by the image's own pixel size: 2 on RGB24 gives byte 6.
    inline const uint8_t* GetBytes(const ImageAccessor& image, unsigned int x, unsigned int y)
    {
      return static_cast<const uint8_t*>(image.GetConstRow(y)) + x * image.GetBytesPerPixel();
    }
  } // namespace ImageTestHelpers
} // namespace Velkora
