// Writes the CT series of the demo study, one file per axial slice.
#include "DemoCtSeriesWriter.h"

#include "DemoDicomToolbox.h"
#include "DemoPhantom.h"
#include "DemoStudyLayout.h"

#include "MultiThreading/ParallelLoop.h"

#include <algorithm>
#include <cmath>
#include <dcmtk/dcmdata/dctk.h>
#include <stdexcept>

namespace KraleDemo
{
  // Fills the buffer for one slice in row-major order, the layout that Pixel Data expects. Each
  // value is the phantom's Hounsfield value at the pixel centre plus noise keyed by column, row
  // and instance number. Earlier contents of the vector are discarded.
  void DemoCtSeriesWriter::ComputePixels(std::vector<uint16_t>& pixels, unsigned instanceNumber)
  {
    pixels.clear();
    const double z = DemoStudyLayout::GetCtSliceZ(instanceNumber);
    // Largest value that fits in the stored bits; 12 bits, for example, would give 4095.
    const unsigned maxValue = (1u << DemoStudyLayout::CT_BITS_STORED) - 1;
    pixels.resize(static_cast<size_t>(DemoStudyLayout::CT_COLUMNS) * DemoStudyLayout::CT_ROWS);

    for (unsigned row = 0; row < DemoStudyLayout::CT_ROWS; row++)
    {
      // Row 0 lies exactly on the origin, which makes the origin the centre of the first pixel, as
      // Image Position (Patient) requires.
      const double y = DemoStudyLayout::CT_ORIGIN_Y + DemoStudyLayout::CT_PIXEL_SPACING * row;
      for (unsigned column = 0; column < DemoStudyLayout::CT_COLUMNS; column++)
      {
        const double x = DemoStudyLayout::CT_ORIGIN_X + DemoStudyLayout::CT_PIXEL_SPACING * column;
        const double hu = DemoPhantom::ComputeHounsfield(x, y, z) +
                          DemoPhantom::ComputeNoise(column, row, instanceNumber);
        // Inverts the rescale that readers apply, HU = stored * 1 + intercept. With an intercept
        // of -1024, 40.4 HU rounds to 40 and is stored as 1064.
        const long stored = std::lround(hu) - DemoStudyLayout::CT_RESCALE_INTERCEPT;
        // Clamping comes before the narrowing cast, because a negative value would otherwise wrap
        // to a large unsigned one. With the same intercept, -1100 HU gives -76 and is stored as 0.
        pixels[static_cast<size_t>(row) * DemoStudyLayout::CT_COLUMNS + column] =
            static_cast<uint16_t>(std::min<long>(maxValue, std::max<long>(0, stored)));
      }
    }
  }

  // Builds one slice in local objects and saves it, so concurrent calls share no buffer or
  // dataset. Throws if the pixel data cannot be inserted.
  void DemoCtSeriesWriter::WriteSlice(const std::string& folder, unsigned instanceNumber)
  {
    typedef DemoDicomToolbox T;

    std::vector<uint16_t> pixels;
    ComputePixels(pixels, instanceNumber);
    // Same z as ComputePixels samples, so the position written below matches the anatomy in the
    // pixels.
    const double z = DemoStudyLayout::GetCtSliceZ(instanceNumber);

    DcmFileFormat file;
    DcmDataset& dataset = *file.getDataset();
    T::PutCommonAttributes(dataset, UID_CTImageStorage,
                           DemoStudyLayout::GetCtSopInstanceUid(instanceNumber), "CT",
                           DemoStudyLayout::GetCtSeriesInstanceUid(), 2, "Planning CT 2.5 mm");

    // General Image, CT Image
    T::PutString(dataset, DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
    T::PutString(dataset, DCM_InstanceNumber, std::to_string(instanceNumber));
    T::PutString(dataset, DCM_AcquisitionNumber, "1");
    T::PutString(dataset, DCM_AcquisitionDate, DemoStudyLayout::STUDY_DATE);
    T::PutString(dataset, DCM_AcquisitionTime, DemoStudyLayout::STUDY_TIME);
    T::PutString(dataset, DCM_ContentDate, DemoStudyLayout::STUDY_DATE);
    T::PutString(dataset, DCM_ContentTime, DemoStudyLayout::STUDY_TIME);
    T::PutString(dataset, DCM_PatientPosition, "HFS");
    T::PutString(dataset, DCM_KVP, "120");
    T::PutString(dataset, DCM_DataCollectionDiameter, "500");
    T::PutString(dataset, DCM_ReconstructionDiameter, "460");
    T::PutString(dataset, DCM_GantryDetectorTilt, "0");
    T::PutString(dataset, DCM_TableHeight, "160");
    T::PutString(dataset, DCM_RotationDirection, "CW");
    T::PutString(dataset, DCM_ConvolutionKernel, "STANDARD");
    T::PutString(dataset, DCM_BodyPartExamined, "CHEST");

    // Frame of Reference, Image Plane
    T::PutString(dataset, DCM_FrameOfReferenceUID, DemoStudyLayout::GetFrameOfReferenceUid());
    T::PutString(dataset, DCM_PositionReferenceIndicator, "");
    T::PutString(
        dataset, DCM_ImagePositionPatient,
        T::FormatDecimals({DemoStudyLayout::CT_ORIGIN_X, DemoStudyLayout::CT_ORIGIN_Y, z}, 8));
    // Columns advance along +x and rows along +y, the directions in which ComputePixels steps
    // through the phantom.
    T::PutString(dataset, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    T::PutString(dataset, DCM_PixelSpacing,
                 T::FormatDecimals(
                     {DemoStudyLayout::CT_PIXEL_SPACING, DemoStudyLayout::CT_PIXEL_SPACING}, 8));
    T::PutString(dataset, DCM_SliceThickness,
                 T::FormatDecimal(DemoStudyLayout::CT_SLICE_SPACING, 3));
    T::PutString(dataset, DCM_SliceLocation, T::FormatDecimal(z, 3));

    // Image Pixel, VOI LUT
    T::PutUint16(dataset, DCM_SamplesPerPixel, 1);
    T::PutString(dataset, DCM_PhotometricInterpretation, "MONOCHROME2");
    T::PutUint16(dataset, DCM_Rows, DemoStudyLayout::CT_ROWS);
    T::PutUint16(dataset, DCM_Columns, DemoStudyLayout::CT_COLUMNS);
    T::PutUint16(dataset, DCM_BitsAllocated, 16);
    T::PutUint16(dataset, DCM_BitsStored, DemoStudyLayout::CT_BITS_STORED);
    // Bits are counted from 0, so the highest bit used is one less than the number stored.
    T::PutUint16(dataset, DCM_HighBit, DemoStudyLayout::CT_BITS_STORED - 1);
    // 0 means unsigned, which fits the clamp to zero in ComputePixels; negative HU values come
    // back only through the intercept.
    T::PutUint16(dataset, DCM_PixelRepresentation, 0);
    T::PutString(dataset, DCM_RescaleIntercept,
                 std::to_string(DemoStudyLayout::CT_RESCALE_INTERCEPT));
    T::PutString(dataset, DCM_RescaleSlope, "1");
    T::PutString(dataset, DCM_RescaleType, "HU");
    // Two display presets, paired by position with the widths and explanations below: 40/400 spans
    // roughly -160 to 240 HU, -600/1600 roughly -1400 to 200 HU.
    T::PutString(dataset, DCM_WindowCenter, "40\\-600");
    T::PutString(dataset, DCM_WindowWidth, "400\\1600");
    T::PutString(dataset, DCM_WindowCenterWidthExplanation, "MEDIASTINUM\\LUNG");

    if (dataset
            .putAndInsertUint16Array(DCM_PixelData, pixels.data(),
                                     static_cast<unsigned long>(pixels.size()))
            .bad())
    {
      throw std::runtime_error("Cannot set the CT pixel data");
    }

    T::Save(file, folder + "/" + DemoStudyLayout::GetCtFileName(instanceNumber));
  }

  void DemoCtSeriesWriter::WriteSeries(const std::string& folder, unsigned threads)
  {
    Velkora::ParallelLoop::Run(DemoStudyLayout::CT_SLICES, threads,
                               [&](size_t index)
                               { WriteSlice(folder, static_cast<unsigned>(index) + 1); });
  }
} // namespace KraleDemo
