// Writes the RT structure set of a variant study.
#include "StructureSetVariantWriter.h"

#include "DicomVariantWriter.h"

#include <dcmtk/dcmdata/dctk.h>
#include <stdexcept>

namespace KraleVariants
{
  // Filters and edits the contours of a structure set in place. Write walks the contours of each
  // ROI and asks ChangeContour about them, which either edits the image reference and keeps the
  // contour, or returns false so that Write deletes it. A contour without an image reference is
  // kept unchanged.
  bool StructureSetVariantWriter::ChangeContour(DcmItem& contour,
                                                const std::set<std::string>& keptSlices,
                                                const DicomVariantOptions& options)
  {
    DcmItem* image = nullptr;
    if (contour.findAndGetSequenceItem(DCM_ContourImageSequence, image, 0).bad())
    {
      return true;
    }
    const std::string uid = DicomVariantWriter::GetString(*image, DCM_ReferencedSOPInstanceUID);
    // Checked before the options below, because they remove or overwrite the UID that decides
    // this.
    if (keptSlices.count(uid) == 0)
    {
      return false;
    }
    // Removing the sequence wins when both options are set.
    if (options.noContourImages)
    {
      contour.findAndDeleteElement(DCM_ContourImageSequence);
    }
    else if (options.unresolvedReferences)
    {
      // A UID of the same root that no instance of the study has.
      DicomVariantWriter::PutString(*image, DCM_ReferencedSOPInstanceUID, uid + ".9");
    }
    return true;
  }

  void StructureSetVariantWriter::Write(DcmFileFormat& file,
                                        const std::set<std::string>& keptSlices,
                                        const DicomVariantOptions& options)
  {
    DcmDataset& dataset = *file.getDataset();
    DcmItem* roi = nullptr;
    for (unsigned long j = 0;
         dataset.findAndGetSequenceItem(DCM_ROIContourSequence, roi, static_cast<int>(j)).good();
         j++)
    {
      DcmSequenceOfItems* contours = nullptr;
      if (roi->findAndGetSequence(DCM_ContourSequence, contours).bad() || contours == nullptr)
      {
        continue;
      }
      // Runs from the last item to the first, so a removal does not shift the indices still to
      // come.
      for (unsigned long i = contours->card(); i-- > 0;)
      {
        if (!ChangeContour(*contours->getItem(i), keptSlices, options))
        {
          // remove detaches the item and leaves its deletion to the caller.
          delete contours->remove(i);
        }
      }
    }
    DicomVariantWriter::Save(file, options.output + "/RTSTRUCT.dcm", "explicit-little");
  }
} // namespace KraleVariants
