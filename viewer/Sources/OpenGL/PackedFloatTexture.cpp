// Packing of floating-point textures into two bytes per texel.
#include "OpenGL/PackedFloatTexture.h"

#include "Core/VelkoraException.h"
#include "Images/ImageProcessing.h"

#include <cmath>

namespace VelkoraKrale
{
  PackedFloatTexture::PackedFloatTexture(const Velkora::ImageAccessor& source)
  {
    if (source.GetFormat() != Velkora::PixelFormat_Float32)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }

    float minValue, maxValue;
    Velkora::GetMinMaxFloatValue(minValue, maxValue, source);
    offset_ = minValue;
    // A nearly flat source would give a slope at or close to zero, and the inverse below would
    // blow up. With a slope of 1, its texels all pack to 0 and unpack to the minimum.
    slope_ = (std::abs(maxValue - minValue) <= 1.1920928955078125e-06f)
                 ? 1.0f
                 : (maxValue - minValue) / 65536.0f;

    const unsigned int width = source.GetWidth();
    const unsigned int height = source.GetHeight();
    texture_.reset(new Velkora::Image(Velkora::PixelFormat_RGB24, width, height));

    const float inverseSlope = 1.0f / slope_;
    for (unsigned int y = 0; y < height; y++)
    {
      const float* in = static_cast<const float*>(source.GetConstRow(y));
      uint8_t* out = static_cast<uint8_t*>(texture_->GetRow(y));
      for (unsigned int x = 0; x < width; x++, out += 3)
      {
        // With values from 0 to 256 the slope is 1/256, so 1.5 gives q = 384, stored as the bytes
        // (1, 128). The maximum gives q = 65536, one step too many, and is clamped to 65535, which
        // unpacks to about 255.996.
        const float q = (in[x] - offset_) * inverseSlope;
        // Written so that NaN takes the lower bound.
        const unsigned int packed =
            (q >= 65535.0f) ? 65535u : (q > 0.0f ? static_cast<unsigned int>(q) : 0u);
        out[0] = static_cast<uint8_t>(packed >> 8);
        out[1] = static_cast<uint8_t>(packed & 0xffu);
        out[2] = 0;
      }
    }
  }

  float PackedFloatTexture::Unpack(uint8_t high, uint8_t low) const
  {
    // The bytes are promoted to int before the product, so the sum reaches 65535 without overflow.
    return static_cast<float>(high * 256 + low) * slope_ + offset_;
  }
} // namespace VelkoraKrale
