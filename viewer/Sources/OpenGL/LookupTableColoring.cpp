// Lookup-table colouring of floating-point textures.
#include "OpenGL/LookupTableColoring.h"

#include "Core/VelkoraException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VelkoraKrale
{
  namespace LookupTableColoring
  {
    // Colours a float image on the CPU by turning each pixel into an index from 0 to 255 and
    // copying that 4-byte entry of the table. Formats, sizes and table length are checked before
    // the first write, so a refused call leaves the target untouched.
    void Apply(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& source, float minValue,
               float maxValue, const std::string& lut, bool applyLog)
    {
      if (target.GetFormat() != Velkora::PixelFormat_RGBA32 ||
          source.GetFormat() != Velkora::PixelFormat_Float32)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
      }
      if (target.GetWidth() != source.GetWidth() || target.GetHeight() != source.GetHeight())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageSize);
      }
      if (lut.size() != 1024)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }

      // With a range of 0 to 100 the scale is 2.56: value 50 gives index 128, and value 100 gives
      // 256, clamped to 255 below. An empty or inverted range gives 0, which avoids a division by
      // zero.
      const float scale = (minValue < maxValue) ? 256.0f / (maxValue - minValue) : 0.0f;
      const float logFactor = 255.0f / std::log(256.0f); // 45.985904693603516
      const uint8_t* entries = reinterpret_cast<const uint8_t*>(lut.data());

      for (unsigned int y = 0; y < source.GetHeight(); y++)
      {
        const float* in = static_cast<const float*>(source.GetConstRow(y));
        uint8_t* out = static_cast<uint8_t*>(target.GetRow(y));
        for (unsigned int x = 0; x < source.GetWidth(); x++, out += 4)
        {
          float v = scale * (in[x] - minValue);
          // Written so that NaN takes entry 0.
          v = (v >= 255.0f) ? 255.0f : (v > 0.0f ? v : 0.0f);
          if (applyLog)
          {
            // Adding 1 keeps index 0 at 0, and 255 still maps to 255; in between, low values are
            // spread out, so 128 becomes 223.
            v = logFactor * std::log(v + 1.0f);
          }
          const unsigned int index = std::min(255u, static_cast<unsigned int>(v));
          std::memcpy(out, entries + 4 * index, 4);
        }
      }
    }
  } // namespace LookupTableColoring
} // namespace VelkoraKrale
