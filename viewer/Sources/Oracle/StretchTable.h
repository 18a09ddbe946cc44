// The linear stretch of 8-bit values onto [low, high] in a wider pixel format, as the 256 results
// of the per-pixel computation, applied to whole images.
#pragma once

#include "Core/Enumerations.h"
#include "Images/Image.h"

#include <cstdint>

namespace VelkoraKrale
{
  class StretchTable
  {
  private:
    // The results for the values 0 to 255, one row of the target format.
    Velkora::Image table_;

    // The same results as 16-bit fixed-point arithmetic, (v x a + b) >> 16, for 16-bit targets,
    // used only when it gives every one of the 256 results exactly.
    // Only a and b modulo 2^32 count, as the arithmetic is modulo 2^16: b, near low x 2^16,
    // may not fit 32 bits.
    bool hasFixedPoint_;
    int64_t a_;
    int64_t b_;
    bool signedResults_; // The results before clamping lie in the signed 16-bit range.

    bool FindFixedPoint(float offset, float scaling, int32_t low);

    void ApplyFixedPoint(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& gray8,
                         unsigned int& done) const;

  public:
    // v becomes v x scaling + offset x scaling in single precision with scaling = (high - low) /
    // 255 and offset = low / scaling, clamped to `format` and rounded to the nearest integer,
    // halves away from zero: ConvertImage and ShiftScaleImage of the framework on the 256 values.
    // A flat range (low == high) keeps the values, widened. ErrorCode_NotImplemented for a format
    // that the framework cannot convert 8-bit grayscale into, or scale.
    StretchTable(Velkora::PixelFormat format, int32_t low, int32_t high);

    StretchTable(const StretchTable&) = delete;
    StretchTable& operator=(const StretchTable&) = delete;

    // `target` of the table's format and `gray8` of 8-bit grayscale, of the same size.
    void Apply(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& gray8) const;

    // Whether Apply runs the vectorised fixed-point form (for the tests and benchmarks).
    bool IsVectorised() const { return hasFixedPoint_; }
  };
} // namespace VelkoraKrale
