// Writes the CT slices of a variant study: fewer or smaller slices, another patient position,
// numbering, rescaling, photometric interpretation or transfer syntax, with the same anatomy.
#pragma once

#include "DicomVariantOptions.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class DcmFileFormat;

namespace KraleVariants
{
  class CtVariantWriter
  {
  public:
    // keptSlices: the SOP Instance UIDs written. files: the CT slices, head first supine, in
    // any order; they are changed in place.
    static void Write(std::set<std::string>& keptSlices,
                      const std::vector<std::unique_ptr<DcmFileFormat>>& files,
                      const DicomVariantOptions& options);

  private:
    // sliceNumber: the slice's place among those kept (1-based), before any is dropped.
    static void ChangeSlice(DcmFileFormat& file, unsigned instanceNumber, unsigned sliceNumber,
                            const DicomVariantOptions& options);
    // Cuts a written file inside its pixel data.
    static void Truncate(const std::string& path);
    static void ShrinkPixels(std::vector<uint16_t>& pixels, unsigned& width, unsigned& height,
                             unsigned factor);
    static void SetPatientPosition(DcmFileFormat& file, std::vector<uint16_t>& pixels,
                                   unsigned width, unsigned height, const std::string& position);
  };
} // namespace KraleVariants
