// Writes the multi-frame RT dose of the demo study on its own coarse grid.
#include "DemoDoseWriter.h"

#include "DemoDicomToolbox.h"
#include "DemoDoseModel.h"
#include "DemoStudyLayout.h"

#include <cmath>
#include <cstring>
#include <dcmtk/dcmdata/dctk.h>
#include <stdexcept>

namespace KraleDemo
{
  // Samples the dose model at the voxel centres, column fastest, then row, then frame. Write
  // describes this same grid in its position, spacing and offset attributes, so a change of order
  // or origin here must be matched there.
  void DemoDoseWriter::ComputeValues(std::vector<uint32_t>& values)
  {
    typedef DemoStudyLayout L;
    values.clear();
    // The cast on the first factor makes the whole product run in size_t.
    values.reserve(static_cast<size_t>(L::DOSE_COLUMNS) * L::DOSE_ROWS * L::DOSE_FRAMES);
    for (unsigned frame = 0; frame < L::DOSE_FRAMES; frame++)
    {
      const double z = L::DOSE_ORIGIN_Z + L::DOSE_FRAME_SPACING * frame;
      for (unsigned row = 0; row < L::DOSE_ROWS; row++)
      {
        const double y = L::DOSE_ORIGIN_Y + L::DOSE_PIXEL_SPACING * row;
        for (unsigned column = 0; column < L::DOSE_COLUMNS; column++)
        {
          const double x = L::DOSE_ORIGIN_X + L::DOSE_PIXEL_SPACING * column;
          // Rounding to the nearest step keeps the stored dose within half a DOSE_GRID_SCALING of
          // the model; truncation would bias every voxel downwards.
          const double stored =
              std::round(DemoDoseModel::ComputeDose(x, y, z) / L::DOSE_GRID_SCALING);
          // Written as a negated range test so that NaN, which fails both comparisons, is caught
          // too. Converting such a value to uint32_t would be undefined behaviour.
          if (!(stored >= 0 && stored <= 4294967295.0))
          {
            throw std::runtime_error("Dose value out of the 32-bit range");
          }
          values.push_back(static_cast<uint32_t>(stored));
        }
      }
    }
  }

  void DemoDoseWriter::Write(const std::string& folder)
  {
    typedef DemoDicomToolbox T;
    typedef DemoStudyLayout L;

    DcmFileFormat file;
    // The dataset belongs to "file"; the reference is valid as long as "file" lives.
    DcmDataset& dataset = *file.getDataset();
    T::PutCommonAttributes(dataset, UID_RTDoseStorage, L::GetDoseSopInstanceUid(), "RTDOSE",
                           L::GetDoseSeriesInstanceUid(), 4, "Plan dose");
    T::PutString(dataset, DCM_InstanceNumber, "1");
    T::PutString(dataset, DCM_ContentDate, L::STUDY_DATE);
    T::PutString(dataset, DCM_ContentTime, "101500");

    // Frame of Reference, Image Plane
    T::PutString(dataset, DCM_FrameOfReferenceUID, L::GetFrameOfReferenceUid());
    T::PutString(dataset, DCM_PositionReferenceIndicator, "");
    T::PutString(dataset, DCM_ImagePositionPatient,
                 T::FormatDecimals({L::DOSE_ORIGIN_X, L::DOSE_ORIGIN_Y, L::DOSE_ORIGIN_Z}, 4));
    // Rows run along +x and columns along +y, the directions in which ComputeValues steps x and y.
    T::PutString(dataset, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    T::PutString(dataset, DCM_PixelSpacing,
                 T::FormatDecimals({L::DOSE_PIXEL_SPACING, L::DOSE_PIXEL_SPACING}, 4));
    T::PutString(dataset, DCM_SliceThickness, T::FormatDecimal(L::DOSE_FRAME_SPACING, 4));

    // Image Pixel, Multi-frame
    T::PutUint16(dataset, DCM_SamplesPerPixel, 1);
    T::PutString(dataset, DCM_PhotometricInterpretation, "MONOCHROME2");
    T::PutUint16(dataset, DCM_Rows, L::DOSE_ROWS);
    T::PutUint16(dataset, DCM_Columns, L::DOSE_COLUMNS);
    T::PutUint16(dataset, DCM_BitsAllocated, 32);
    T::PutUint16(dataset, DCM_BitsStored, 32);
    // The high bit is BitsStored - 1, and representation 0 means unsigned; together they describe
    // the uint32_t values of ComputeValues.
    T::PutUint16(dataset, DCM_HighBit, 31);
    T::PutUint16(dataset, DCM_PixelRepresentation, 0);
    T::PutString(dataset, DCM_NumberOfFrames, std::to_string(L::DOSE_FRAMES));
    // The value of this attribute is itself a tag, which the toolbox's string and number setters
    // do not cover. It tells readers that the frames are spaced by GridFrameOffsetVector, filled
    // below.
    if (dataset.putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_GridFrameOffsetVector).bad())
    {
      throw std::runtime_error("Cannot set FrameIncrementPointer");
    }

    // RT Dose
    T::PutString(dataset, DCM_DoseUnits, "GY");
    T::PutString(dataset, DCM_DoseType, "PHYSICAL");
    // For a PLAN summation the standard requires a reference to the plan, which is why the
    // sequence below is written.
    T::PutString(dataset, DCM_DoseSummationType, "PLAN");
    std::vector<double> offsets;
    for (unsigned frame = 0; frame < L::DOSE_FRAMES; frame++)
    {
      // Offsets are relative and start at 0, so frame 0 lies at ImagePositionPatient and adding
      // DOSE_ORIGIN_Z gives the z used in ComputeValues.
      offsets.push_back(L::DOSE_FRAME_SPACING * frame);
    }
    T::PutString(dataset, DCM_GridFrameOffsetVector, T::FormatDecimals(offsets, 4));
    // Readers multiply the stored values by this text, so it must denote the same number as the
    // DOSE_GRID_SCALING that ComputeValues divides by; otherwise every dose would be off by one
    // common factor.
    T::PutString(dataset, DCM_DoseGridScaling, L::DOSE_GRID_SCALING_TEXT);
    T::PutString(dataset, DCM_TissueHeterogeneityCorrection, "IMAGE");

    // The plan itself is not part of the demo study, as often when only dose is exported.
    DcmItem& plan = T::AppendItem(dataset, DCM_ReferencedRTPlanSequence);
    T::PutString(plan, DCM_ReferencedSOPClassUID, UID_RTPlanStorage);
    T::PutString(plan, DCM_ReferencedSOPInstanceUID, L::GetPlanSopInstanceUid());

    // 32-bit values as the little-endian 16-bit words of an OW element.
    std::vector<uint32_t> values;
    ComputeValues(values);
    // The copy below keeps the machine's byte order. On a little-endian machine the low word of
    // each value comes first, so 0x00012345 becomes 0x2345, 0x0001, as the file needs. The first
    // byte of the number 1 shows which order applies.
    const uint16_t probe = 1;
    if (*reinterpret_cast<const uint8_t*>(&probe) != 1)
    {
      throw std::runtime_error("The dose writer assumes a little-endian machine");
    }
    std::vector<uint16_t> words(2 * values.size());
    std::memcpy(words.data(), values.data(), 4 * values.size());
    if (dataset
            .putAndInsertUint16Array(DCM_PixelData, words.data(),
                                     static_cast<unsigned long>(words.size()))
            .bad())
    {
      throw std::runtime_error("Cannot set the dose pixel data");
    }

    // Saving comes last because the file holds only what the dataset contains at this moment.
    T::Save(file, folder + "/" + L::DOSE_FILE);
  }
} // namespace KraleDemo
