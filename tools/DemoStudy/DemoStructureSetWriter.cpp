// Writes the RT structure set of the demo study, contoured on the CT slices.
#include "DemoStructureSetWriter.h"

#include "DemoDicomToolbox.h"
#include "DemoPhantom.h"
#include "DemoStudyLayout.h"

#include <dcmtk/dcmdata/dctk.h>
#include <stdexcept>

namespace KraleDemo
{
  namespace
  {
    // Builds the structure set as one in-memory dataset and saves it once, when it is complete.
    // Write puts in the common attributes and labels, then the frame of reference with its list of
    // CT slices, then each structure in turn. A structure is spread over three parallel sequences
    // (ROI, contours, observations) joined by its ROI number. Its contours are computed from
    // DemoPhantom at the z of each CT slice. UIDs and slice positions come from DemoStudyLayout,
    // so references to the CT are derived by slice number and no CT file is read.
    typedef DemoDicomToolbox T;

    // What real systems put into RT Referenced Study Sequence items.
    const char* const DETACHED_STUDY_MANAGEMENT = "1.2.840.10008.3.1.2.3.1";

    // Nests frame, study, series and images by appending each item to the one before it. The image
    // list covers all CT_SLICES slices, whether or not a structure has a contour there.
    void PutReferencedFrameOfReference(DcmItem& dataset)
    {
      DcmItem& frame = T::AppendItem(dataset, DCM_ReferencedFrameOfReferenceSequence);
      T::PutString(frame, DCM_FrameOfReferenceUID, DemoStudyLayout::GetFrameOfReferenceUid());

      DcmItem& study = T::AppendItem(frame, DCM_RTReferencedStudySequence);
      T::PutString(study, DCM_ReferencedSOPClassUID, DETACHED_STUDY_MANAGEMENT);
      T::PutString(study, DCM_ReferencedSOPInstanceUID, DemoStudyLayout::GetStudyInstanceUid());

      DcmItem& series = T::AppendItem(study, DCM_RTReferencedSeriesSequence);
      T::PutString(series, DCM_SeriesInstanceUID, DemoStudyLayout::GetCtSeriesInstanceUid());
      for (unsigned n = 1; n <= DemoStudyLayout::CT_SLICES; n++)
      {
        DcmItem& image = T::AppendItem(series, DCM_ContourImageSequence);
        T::PutString(image, DCM_ReferencedSOPClassUID, UID_CTImageStorage);
        T::PutString(image, DCM_ReferencedSOPInstanceUID, DemoStudyLayout::GetCtSopInstanceUid(n));
      }
    }

    // Adds one closed contour for each slice on which ComputeContour reports one. The points are
    // computed at exactly the slice's z, so a contour lies in the plane of the image it
    // references.
    void PutContours(DcmItem& roiContour, unsigned structure)
    {
      std::vector<DemoPoint2D> points;
      unsigned contourNumber = 0;
      // From the most inferior slice upwards, as planning systems list them.
      for (unsigned n = DemoStudyLayout::CT_SLICES; n >= 1; n--)
      {
        // The unsigned counter ends at 0 without wrapping, because the loop tests n >= 1. With 120
        // slices, z runs from -150 at n = 120 up to 147.5 at n = 1.
        const double z = DemoStudyLayout::GetCtSliceZ(n);
        // A false result means there is no contour to write at this z. The test comes before
        // AppendItem so that no empty contour item is left behind.
        if (!DemoPhantom::ComputeContour(points, structure, z,
                                         DemoStructureSetWriter::GetPointsPerContour(structure)))
        {
          continue;
        }

        DcmItem& contour = T::AppendItem(roiContour, DCM_ContourSequence);
        DcmItem& image = T::AppendItem(contour, DCM_ContourImageSequence);
        T::PutString(image, DCM_ReferencedSOPClassUID, UID_CTImageStorage);
        T::PutString(image, DCM_ReferencedSOPInstanceUID, DemoStudyLayout::GetCtSopInstanceUid(n));
        T::PutString(contour, DCM_ContourGeometricType, "CLOSED_PLANAR");
        // Taken from the points returned, so it agrees with the number of x, y, z triplets written
        // to Contour Data below.
        T::PutString(contour, DCM_NumberOfContourPoints, std::to_string(points.size()));
        // Incremented only for contours that are written, so the numbers run 1, 2, 3 without gaps
        // even when slices are skipped.
        T::PutString(contour, DCM_ContourNumber, std::to_string(++contourNumber));

        // Contour Data is one flat list of x, y, z triplets, so 240 points give 720 values. The z
        // is repeated for each point.
        std::vector<double> data;
        data.reserve(3 * points.size());
        for (const DemoPoint2D& point : points)
        {
          data.push_back(point.x);
          data.push_back(point.y);
          data.push_back(z);
        }
        T::PutString(contour, DCM_ContourData, T::FormatDecimals(data, 2));
      }
    }

    void PutStructure(DcmItem& dataset, unsigned structure)
    {
      const DemoStructureInfo& info = DemoStudyLayout::GetStructureInfo(structure);
      // One number links the three items of a structure, and it must be the same in each. It is
      // the index plus 1, so External is 1 and PTV is 6.
      const std::string number = std::to_string(structure + 1);

      DcmItem& roi = T::AppendItem(dataset, DCM_StructureSetROISequence);
      T::PutString(roi, DCM_ROINumber, number);
      T::PutString(roi, DCM_ReferencedFrameOfReferenceUID,
                   DemoStudyLayout::GetFrameOfReferenceUid());
      T::PutString(roi, DCM_ROIName, info.name);
      T::PutString(roi, DCM_ROIGenerationAlgorithm,
                   structure == DemoStructure_External ? "AUTOMATIC" : "MANUAL");

      DcmItem& roiContour = T::AppendItem(dataset, DCM_ROIContourSequence);
      T::PutString(roiContour, DCM_ReferencedROINumber, number);
      // The backslash separates the values of a multi-valued DICOM attribute. std::to_string
      // promotes the uint8_t components to int, so Lung_R gives the digits 0\160\255 and not
      // characters.
      T::PutString(roiContour, DCM_ROIDisplayColor,
                   std::to_string(info.red) + "\\" + std::to_string(info.green) + "\\" +
                       std::to_string(info.blue));
      PutContours(roiContour, structure);

      DcmItem& observation = T::AppendItem(dataset, DCM_RTROIObservationsSequence);
      T::PutString(observation, DCM_ObservationNumber, number);
      T::PutString(observation, DCM_ReferencedROINumber, number);
      T::PutString(observation, DCM_ROIObservationLabel, info.name);
      T::PutString(observation, DCM_RTROIInterpretedType, info.interpretedType);
      T::PutString(observation, DCM_ROIInterpreter, "");
    }
  } // namespace

  unsigned DemoStructureSetWriter::GetPointsPerContour(unsigned structure)
  {
    switch (structure)
    {
    case DemoStructure_External:
      return 240;
    case DemoStructure_LungRight:
    case DemoStructure_LungLeft:
      return 128;
    case DemoStructure_SpinalCord:
      return 32;
    case DemoStructure_Gtv:
    case DemoStructure_Ptv:
      return 72;
    default:
      // A structure added to DemoStructure needs a case above. Without one, PutContours throws
      // here and Write ends before it saves.
      throw std::out_of_range("Unknown structure: " + std::to_string(structure));
    }
  }

  void DemoStructureSetWriter::Write(const std::string& folder)
  {
    DcmFileFormat file;
    DcmDataset& dataset = *file.getDataset();
    T::PutCommonAttributes(
        dataset, UID_RTStructureSetStorage, DemoStudyLayout::GetStructureSetSopInstanceUid(),
        "RTSTRUCT", DemoStudyLayout::GetStructureSetSeriesInstanceUid(), 3, "Planning structures");
    T::PutString(dataset, DCM_InstanceNumber, "1");

    T::PutString(dataset, DCM_StructureSetLabel, "KRALE_DEMO");
    T::PutString(dataset, DCM_StructureSetName, "Thorax demo");
    T::PutString(dataset, DCM_StructureSetDate, DemoStudyLayout::STUDY_DATE);
    T::PutString(dataset, DCM_StructureSetTime, "101500");
    PutReferencedFrameOfReference(dataset);

    // The index order fixes both the item order and the ROI numbers, so reordering the structures
    // renumbers them.
    for (unsigned structure = 0; structure < DemoStudyLayout::STRUCTURES_COUNT; structure++)
    {
      PutStructure(dataset, structure);
    }

    T::Save(file, folder + "/" + DemoStudyLayout::STRUCTURE_SET_FILE);
  }
} // namespace KraleDemo
