// Writes the RT structure set of a variant study: contours without their Contour Image Sequence,
// with references to CT instances that do not exist, or only those on the CT slices kept.
#pragma once

#include "DicomVariantOptions.h"

#include <set>
#include <string>

class DcmFileFormat;
class DcmItem;

namespace KraleVariants
{
  class StructureSetVariantWriter
  {
  public:
    // keptSlices: the CT slices of the variant; a contour that references another is dropped.
    // file: changed in place and saved as RTSTRUCT.dcm.
    static void Write(DcmFileFormat& file, const std::set<std::string>& keptSlices,
                      const DicomVariantOptions& options);

  private:
    // The contour redrawn with `count` points along its outline.
    static void Densify(DcmItem& contour, unsigned count);

    // False when the contour is to be dropped.
    static bool ChangeContour(DcmItem& contour, const std::set<std::string>& keptSlices,
                              const DicomVariantOptions& options);
  };
} // namespace KraleVariants
