// Pixel-level operations on image views: copies, conversions between pixel formats, fills,
// linear transforms of the values and the range of a floating-point image.
#pragma once

#include "Images/ImageAccessor.h"

#include <cstdint>

namespace Velkora
{
  // Every function works row by row through GetConstRow() and GetRow(): pitches may differ, and
  // a read-only target raises ErrorCode_ReadOnly. None allocates.

  // ErrorCode_IncompatibleImageSize if the sizes differ, then ErrorCode_IncompatibleImageFormat
  // if the formats differ.
  void CopyImage(ImageAccessor& target, const ImageAccessor& source);

  // ErrorCode_IncompatibleImageSize if the sizes differ; a copy for equal formats; otherwise
  // one of the supported pairs (gray levels widened or clamped, colours to luminance, colour
  // layouts rearranged, floats rounded half up with clamping), ErrorCode_NotImplemented for any
  // other pair.
  void ConvertImage(ImageAccessor& target, const ImageAccessor& source);

  // Integer grayscale formats take the value truncated to their width, the float format the
  // value as a float, the colour formats the low byte on every channel (alpha included);
  // ErrorCode_NotImplemented for the others.
  void SetImageValue(ImageAccessor& image, int64_t value);

  // RGB24, RGBA32 and BGRA32 take the colour; every other format takes the luminance of (R, G, B)
  // through SetImageValue.
  void SetImageColor(ImageAccessor& image, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

  // In place, in single precision: v becomes v x scaling + offset, clamped to the range of the
  // format; integer results are rounded to the nearest (halves away from zero) with `useRound`,
  // else rounded down. A NaN result becomes 0. Nothing changes when scaling is 1 and offset 0 to
  // within ten single-precision epsilons (whatever the format). 8-bit and 16-bit grayscale and
  // float only, else ErrorCode_NotImplemented.
  void ScaleShiftImage(ImageAccessor& image, float offset, float scaling, bool useRound);

  // (v + offset) x scaling, that is ScaleShiftImage with offset x scaling as its offset.
  void ShiftScaleImage(ImageAccessor& image, float offset, float scaling, bool useRound);

  // Float images only (ErrorCode_NotImplemented otherwise); NaN values are ignored. 0 and 0 for
  // an image without pixels or with NaN values only.
  void GetMinMaxFloatValue(float& minValue, float& maxValue, const ImageAccessor& image);

  // The gray level of a colour: ITU-R BT.709 weights in units of 1/10000, truncated.
  inline unsigned int GetLuminance(unsigned int red, unsigned int green, unsigned int blue)
  {
    return (2126 * red + 7152 * green + 722 * blue) / 10000;
  }
} // namespace Velkora
