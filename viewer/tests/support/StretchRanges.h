// The value ranges that the web-viewer JPEG stretch is checked on.
#pragma once

#include "Core/Enumerations.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace VelkoraKrale
{
  namespace StretchRanges
  {
    struct Range
    {
      Velkora::PixelFormat format;
      int32_t low;
      int32_t high;
    };

    // Appends `count` ranges that a CT may have, alternately unsigned and signed 16-bit, drawn
    // from `seed`: where a faster form of the stretch might round differently.
    inline void AppendCtRanges(std::vector<Range>& target, uint32_t seed, int count)
    {
      for (int i = 0; i < count; i++)
      {
        seed = seed * 1664525u + 1013904223u;
        const int32_t low = static_cast<int32_t>(seed % 98304) - 32768;
        seed = seed * 1664525u + 1013904223u;
        const int32_t high =
            std::min(low + static_cast<int32_t>(seed % 40000), low < 0 ? 32767 : 65535);
        target.push_back(
            {i % 2 ? Velkora::PixelFormat_Grayscale16 : Velkora::PixelFormat_SignedGrayscale16, low,
             high});
      }
    }
  } // namespace StretchRanges
} // namespace VelkoraKrale
