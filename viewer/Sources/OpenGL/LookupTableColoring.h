// Colouring of a floating-point texture through a 256-entry RGBA table, on the CPU: the dose is
// coloured once per slice update, and the GPU only composites the result.
#pragma once

#include "Images/ImageAccessor.h"

#include <string>

namespace VelkoraKrale
{
  namespace LookupTableColoring
  {
    // `target` is RGBA32 and `source` Float32 of the same size (else
    // ErrorCode_IncompatibleImageFormat or ErrorCode_IncompatibleImageSize); `lut` holds 1024
    // bytes (else ErrorCode_ParameterOutOfRange). Value v takes entry
    // floor(clamp(256 (v - min) / (max - min), 0, 255)), or with `applyLog` the same index passed
    // through (255 / ln 256) ln(x + 1); every pixel takes entry 0 when min >= max. NaN gives 0.
    void Apply(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& source, float minValue,
               float maxValue, const std::string& lut, bool applyLog);
  } // namespace LookupTableColoring
} // namespace VelkoraKrale
