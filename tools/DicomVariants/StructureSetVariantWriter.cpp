// Writes the RT structure set of a variant study.
#include "StructureSetVariantWriter.h"

#include "DemoDicomToolbox.h"
#include "DicomVariantWriter.h"

#include <cmath>
#include <vector>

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

  void StructureSetVariantWriter::Densify(DcmItem& contour, unsigned count)
  {
    const std::vector<double> data = DicomVariantWriter::GetNumbers(contour, DCM_ContourData);
    const size_t n = data.size() / 3;
    if (n < 2)
    {
      throw std::runtime_error("The first contour has fewer than two points");
    }
    // Points spread along the closed outline at equal steps of its length: the same shape.
    std::vector<double> lengths(n + 1, 0);
    for (size_t i = 0; i < n; i++)
    {
      const size_t j = (i + 1) % n;
      double squared = 0;
      for (size_t c = 0; c < 3; c++)
      {
        squared += (data[3 * j + c] - data[3 * i + c]) * (data[3 * j + c] - data[3 * i + c]);
      }
      lengths[i + 1] = lengths[i] + std::sqrt(squared);
    }
    std::vector<double> dense;
    dense.reserve(3 * static_cast<size_t>(count));
    size_t edge = 0;
    for (unsigned k = 0; k < count; k++)
    {
      const double at = lengths[n] * k / count;
      while (edge + 1 < n && lengths[edge + 1] <= at)
      {
        edge++;
      }
      const double span = lengths[edge + 1] - lengths[edge];
      const double t = span > 0 ? (at - lengths[edge]) / span : 0;
      const size_t next = (edge + 1) % n;
      for (size_t c = 0; c < 3; c++)
      {
        dense.push_back(data[3 * edge + c] + t * (data[3 * next + c] - data[3 * edge + c]));
      }
    }
    DicomVariantWriter::PutString(contour, DCM_NumberOfContourPoints, std::to_string(count));
    DicomVariantWriter::PutString(contour, DCM_ContourData,
                                  KraleDemo::DemoDicomToolbox::FormatDecimals(dense, 3));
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
      for (unsigned long i = contours->card(); i-- > 0;)
      {
        if (!ChangeContour(*contours->getItem(i), keptSlices, options))
        {
          delete contours->remove(i);
        }
      }
    }
    DcmItem* first = nullptr;
    if (options.denseContour > 0)
    {
      DcmItem* firstRoi = nullptr;
      if (dataset.findAndGetSequenceItem(DCM_ROIContourSequence, firstRoi, 0).bad() ||
          firstRoi->findAndGetSequenceItem(DCM_ContourSequence, first, 0).bad())
      {
        throw std::runtime_error("The structure set has no contour");
      }
      Densify(*first, options.denseContour);
    }
    // Explicit VR gives a decimal string at most 64 kB: a dense contour needs implicit VR, as
    // planning systems write it.
    DicomVariantWriter::Save(file, options.output + "/RTSTRUCT.dcm",
                             options.denseContour > 0 ? "implicit-little" : "explicit-little");
  }
} // namespace KraleVariants
