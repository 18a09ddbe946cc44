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
    // file: a 32-bit RT dose with increasing offsets, saved changed as RTDOSE.dcm (copy 1), or
    // as RTDOSE_<copy>.dcm in a series of its own with 1 / 2^(copy - 1) of the dose.
    static void Write(DcmFileFormat& file, const DicomVariantOptions& options, unsigned copy);

  private:
    static void KeepFrames(DcmFileFormat& file, std::vector<uint32_t>& values, size_t frameSize,
                           const DicomVariantOptions& options);
    static void PutValues(DcmFileFormat& file, const std::vector<uint32_t>& values, bool bits16,
                          bool bigEndian);
  };
} // namespace KraleVariants
