// Writes the RT dose of a variant study: frames the other way, one frame only, 16-bit values or
// another transfer syntax, with the same dose at the same places.
#pragma once

#include "DicomVariantOptions.h"

#include <cstdint>
#include <vector>

class DcmFileFormat;

namespace KraleVariants
{
  class DoseVariantWriter
  {
  public:
    // file: a 32-bit RT dose with increasing offsets, changed in place and saved as RTDOSE.dcm.
    static void Write(DcmFileFormat& file, const DicomVariantOptions& options);

  private:
    static void KeepFrames(DcmFileFormat& file, std::vector<uint32_t>& values, size_t frameSize,
                           const DicomVariantOptions& options);
    static void PutValues(DcmFileFormat& file, const std::vector<uint32_t>& values, bool bits16,
                          bool bigEndian);
  };
} // namespace KraleVariants
