// A Float32 texture packed into the two bytes of RGB24 texels that WebGL 1 can sample: 65536
// steps between the texture's minimum and maximum, restored and windowed by the float program.
#pragma once

#include "Images/Image.h"

#include <memory>

namespace VelkoraKrale
{
  class PackedFloatTexture
  {
  private:
    std::unique_ptr<Velkora::Image> texture_;
    float offset_;
    float slope_;

  public:
    // `source` is Float32 (else ErrorCode_IncompatibleImageFormat). Value v gives
    // q = (v - offset) / slope clamped to [0, 65535] and truncated, stored as (q / 256, q % 256,
    // 0); NaN gives 0.
    explicit PackedFloatTexture(const Velkora::ImageAccessor& source);

    // RGB24, of the source's size, minimal pitch.
    const Velkora::ImageAccessor& GetTexture() const { return *texture_; }

    // The source's minimum.
    float GetOffset() const { return offset_; }

    // Value of one step: (max - min) / 65536, or 1 for a flat source.
    float GetSlope() const { return slope_; }

    // What the float program restores from a texel: q x slope + offset.
    float Unpack(uint8_t high, uint8_t low) const;
  };
} // namespace VelkoraKrale
