// Small helpers shared by the image tests: the error code of a call, and pixel access by value.
#pragma once

#include "../../VelkoraException.h"
#include "../ImageAccessor.h"

#include <cstdint>
#include <cstring>
#include <functional>

namespace Velkora
{
  namespace ImageTestHelpers
  {
    // ErrorCode_Success if `f` does not throw.
    inline ErrorCode CodeOf(const std::function<void()>& f)
    {
      try
      {
        f();
      }
      catch (const VelkoraException& e)
      {
        return e.GetErrorCode();
      }
      return ErrorCode_Success;
    }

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

    inline const uint8_t* GetBytes(const ImageAccessor& image, unsigned int x, unsigned int y)
    {
      return static_cast<const uint8_t*>(image.GetConstRow(y)) + x * image.GetBytesPerPixel();
    }
  } // namespace ImageTestHelpers
} // namespace Velkora
