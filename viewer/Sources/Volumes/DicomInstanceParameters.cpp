// Instance parameters read from DICOM tags, and the conversion of frames to physical values.
#include "Volumes/DicomInstanceParameters.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomTag.h"
#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"
#include "Images/ImageProcessing.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    const Velkora::DicomTag DICOM_TAG_DOSE_UNITS(0x3004, 0x0002);

    // This is ten times the single-precision epsilon. ApplyRescaleAndDoseScaling and
    // ConvertToFloat both compare with it, so that they agree on which scale and offset count as
    // no change at all.
    const float SCALING_TOLERANCE = 1.1920928955078125e-06f;

    // Consecutive frame offsets may differ by this much (mm) and still count as evenly spaced.
    const double FRAME_OFFSET_TOLERANCE = 0.001;

    // Stops the construction when the tag is absent: the exception names the tag, and no half-read
    // instance comes into being.
    std::string GetRequiredString(const Velkora::DicomMap& tags, const Velkora::DicomTag& tag)
    {
      std::string value;
      if (!tags.LookupString(value, tag, false))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                        "Missing tag " + tag.Format() + " in a DICOM instance",
                                        false);
      }
      return value;
    }

    // The result of the lookup is dropped, so the caller gets no sign of whether the tag was
    // there.
    std::string GetOptionalString(const Velkora::DicomMap& tags, const Velkora::DicomTag& tag)
    {
      std::string value;
      tags.LookupString(value, tag, false);
      return value;
    }
  } // namespace

  SopClassKind StringToSopClassKind(const std::string& uid)
  {
    static const struct
    {
      const char* uid;
      SopClassKind kind;
    } KINDS[] = {
        {"1.2.840.10008.5.1.4.1.1.481.2", SopClassKind_RTDose},
        {"1.2.840.10008.5.1.4.1.1.481.3", SopClassKind_RTStruct},
        {"1.2.840.10008.5.1.4.1.1.481.5", SopClassKind_RTPlan},
        {"1.2.840.10008.5.1.4.1.1.104.1", SopClassKind_EncapsulatedPdf},
        {"1.2.840.10008.5.1.4.1.1.77.1.1.1", SopClassKind_VideoEndoscopic},
        {"1.2.840.10008.5.1.4.1.1.77.1.2.1", SopClassKind_VideoMicroscopic},
        {"1.2.840.10008.5.1.4.1.1.77.1.4.1", SopClassKind_VideoPhotographic},
        {"1.2.840.10008.5.1.4.1.1.66.4", SopClassKind_Segmentation},
    };
    // The comparison below is exact, so one padding space around a known UID would otherwise turn
    // it into SopClassKind_Other.
    const std::string stripped = Velkora::Toolbox::StripSpaces(uid);
    for (const auto& k : KINDS)
    {
      if (stripped == k.uid)
      {
        return k.kind;
      }
    }
    return SopClassKind_Other;
  }

  // The order of the steps matters: the number of frames must be known before ReadFrameOffsets,
  // and the SOP class before the dose units and ReadRescaleAndDoseScaling. The tags are cloned
  // because GetImageInformation reads them again later, when the caller's map may be gone.
  DicomInstanceParameters::DicomInstanceParameters(const Velkora::DicomMap& tags)
      : tags_(tags.Clone())
  {
    data_.studyInstanceUid = GetRequiredString(tags, Velkora::DICOM_TAG_STUDY_INSTANCE_UID);
    data_.seriesInstanceUid = GetRequiredString(tags, Velkora::DICOM_TAG_SERIES_INSTANCE_UID);
    data_.sopInstanceUid = GetRequiredString(tags, Velkora::DICOM_TAG_SOP_INSTANCE_UID);
    data_.sopClass =
        StringToSopClassKind(GetOptionalString(tags, Velkora::DICOM_TAG_SOP_CLASS_UID));

    data_.hasNumberOfFrames =
        tags.ParseUnsignedInteger32(data_.numberOfFrames, Velkora::DICOM_TAG_NUMBER_OF_FRAMES);
    // An instance that does not state its number of frames counts as a single frame, while
    // hasNumberOfFrames still tells the two cases apart.
    if (!data_.hasNumberOfFrames)
    {
      data_.numberOfFrames = 1;
    }

    // A missing size is not an error, since instances such as structure sets or plans carry no
    // image; they end up with a size of 0 x 0.
    if (!tags.ParseUnsignedInteger32(data_.width, Velkora::DICOM_TAG_COLUMNS))
    {
      data_.width = 0;
    }
    if (!tags.ParseUnsignedInteger32(data_.height, Velkora::DICOM_TAG_ROWS))
    {
      data_.height = 0;
    }

    data_.hasSliceThickness =
        tags.ParseDouble(data_.sliceThickness, Velkora::DICOM_TAG_SLICE_THICKNESS);
    // Only a multi-frame instance gets the message: there the thickness serves as a cross-check of
    // the frame offsets in ComputeFrameOffsetsSpacing.
    if (!data_.hasSliceThickness && data_.numberOfFrames > 1)
    {
      LOG(INFO) << "The (non-madatory) slice thickness information is missing in a multiframe "
                   "image";
    }

    data_.hasPixelSpacing =
        SpatialToolbox::GetPixelSpacing(data_.pixelSpacingX, data_.pixelSpacingY, tags);
    data_.plane = PlaneGeometry(tags);

    ReadFrameOffsets(tags);

    if (data_.sopClass == SopClassKind_RTDose)
    {
      if (!tags.LookupString(data_.doseUnits, DICOM_TAG_DOSE_UNITS, false))
      {
        LOG(ERROR) << "Tag DoseUnits (0x3004, 0x0002) is missing in " << data_.sopInstanceUid;
        data_.doseUnits.clear();
      }
    }

    ReadRescaleAndDoseScaling(tags);
    ReadWindowingPresets(tags);

    // The second tag is tried only if the first does not parse as an unsigned number, so
    // InstanceNumber wins when both are usable.
    data_.hasIndexInSeries =
        tags.ParseUnsignedInteger32(data_.indexInSeries, Velkora::DICOM_TAG_INSTANCE_NUMBER) ||
        tags.ParseUnsignedInteger32(data_.indexInSeries, Velkora::DICOM_TAG_IMAGE_INDEX);
    if (!data_.hasIndexInSeries)
    {
      data_.indexInSeries = 0;
    }

    data_.frameOfReferenceUid = GetOptionalString(tags, Velkora::DICOM_TAG_FRAME_OF_REFERENCE_UID);

    // The same tag as for the index in the series, but read as a signed number: a negative
    // instance number is kept here.
    if (!tags.ParseInteger32(data_.instanceNumber, Velkora::DICOM_TAG_INSTANCE_NUMBER))
    {
      data_.instanceNumber = 0;
    }
  }

  // Leaves either no offsets or exactly one per frame, whichever way it returns.
  // ComputeFrameOffsetsSpacing, IsReversedFrameOffsets and GetPlaneOfLowestFrame rely on this and
  // take an empty vector as "no offsets".
  void DicomInstanceParameters::ReadFrameOffsets(const Velkora::DicomMap& tags)
  {
    data_.frameOffsets.Resize(0);
    if (data_.numberOfFrames <= 1)
    {
      return;
    }

    std::string pointer;
    if (!tags.LookupString(pointer, Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER, false))
    {
      return;
    }
    // The tag is compared as text and its hexadecimal digits may come in either case: "3004,000c"
    // must match as well.
    Velkora::Toolbox::ToUpperCase(pointer);
    if (Velkora::Toolbox::StripSpaces(pointer) != "3004,000C")
    {
      LOG(WARNING) << "Bad value for the FrameIncrementPointer tags in a multiframe image";
      return;
    }

    // A vector of the wrong length is as useless as a missing one: with 9 offsets for 10 frames,
    // nothing tells which frame lacks its position.
    if (!VectorMath::ParseVector(data_.frameOffsets, tags,
                                 Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR) ||
        data_.frameOffsets.GetSize() != data_.numberOfFrames)
    {
      LOG(ERROR) << "The frame offset information (GridFrameOffsetVector (3004,000C)) is missing "
                    "in a multiframe image";
      // The parsing may have succeeded with the wrong count, so the values must be dropped
      // explicitly.
      data_.frameOffsets.Resize(0);
    }
  }

  void DicomInstanceParameters::ReadRescaleAndDoseScaling(const Velkora::DicomMap& tags)
  {
    double intercept, slope;
    // Intercept and slope count only as a pair: if either is missing or unreadable, hasRescale
    // stays false and neither is applied.
    if (tags.ParseDouble(intercept, Velkora::DICOM_TAG_RESCALE_INTERCEPT) &&
        tags.ParseDouble(slope, Velkora::DICOM_TAG_RESCALE_SLOPE))
    {
      if (data_.sopClass == SopClassKind_RTDose)
      {
        // A dose is scaled by DoseGridScaling only.
        LOG(INFO) << "DOSE HAS Rescale*: rescaleIntercept_ = " << intercept
                  << " rescaleSlope_ = " << slope;
      }
      else
      {
        data_.hasRescale = true;
        data_.rescaleIntercept = intercept;
        data_.rescaleSlope = slope;
      }
    }

    // The factor is stored for every SOP class, not just for doses, and the conversions multiply
    // by it in all cases. Only the log messages depend on the class.
    if (tags.ParseDouble(data_.doseGridScaling, Velkora::DICOM_TAG_DOSE_GRID_SCALING))
    {
      if (data_.sopClass == SopClassKind_RTDose)
      {
        LOG(INFO) << "DOSE HAS DoseGridScaling: doseGridScaling_ = " << data_.doseGridScaling;
      }
    }
    else
    {
      // A factor of 1 is neutral in the product with the slope, so instances without this tag are
      // scaled by their rescale values alone.
      data_.doseGridScaling = 1.0;
      if (data_.sopClass == SopClassKind_RTDose)
      {
        LOG(ERROR) << "Tag DoseGridScaling (0x3004, 0x000e) is missing in " << data_.sopInstanceUid
                   << " doseGridScaling_ will be set to 1.0";
      }
    }
  }

  void DicomInstanceParameters::ReadWindowingPresets(const Velkora::DicomMap& tags)
  {
    Vector centers, widths;
    if (VectorMath::ParseVector(centers, tags, Velkora::DICOM_TAG_WINDOW_CENTER) &&
        VectorMath::ParseVector(widths, tags, Velkora::DICOM_TAG_WINDOW_WIDTH))
    {
      // The lists are kept only when they pair up, so the two stored vectors have the same size.
      // The count of presets, taken from the centres, therefore holds for the widths too.
      if (centers.GetSize() == widths.GetSize())
      {
        data_.windowingPresetCenters = centers;
        data_.windowingPresetWidths = widths;
      }
      else
      {
        LOG(ERROR) << "Mismatch in the number of preset windowing widths/centers, ignoring this";
      }
    }
  }

  double DicomInstanceParameters::GetWindowingPresetCenter(size_t i) const
  {
    if (i >= data_.windowingPresetCenters.GetSize())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return data_.windowingPresetCenters[i];
  }

  double DicomInstanceParameters::GetWindowingPresetWidth(size_t i) const
  {
    if (i >= data_.windowingPresetWidths.GetSize())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return data_.windowingPresetWidths[i];
  }

  // The first call fills a mutable member, although the method is const. Copies made afterwards
  // share the result, while those made before build their own. If the construction throws, the
  // pointer stays null and the next call tries again.
  const Velkora::DicomImageInformation& DicomInstanceParameters::GetImageInformation() const
  {
    if (imageInformation_ == nullptr)
    {
      imageInformation_ = std::make_shared<Velkora::DicomImageInformation>(*tags_);
    }
    return *imageInformation_;
  }

  Velkora::PixelFormat DicomInstanceParameters::GetExpectedPixelFormat() const
  {
    const Velkora::DicomImageInformation& information = GetImageInformation();
    // For a dose only the allocated bits decide: 32 gives the wide format, any other value the
    // 16-bit one, and the sign is not looked at.
    if (data_.sopClass == SopClassKind_RTDose)
    {
      return information.GetBitsAllocated() == 32 ? Velkora::PixelFormat_Grayscale32
                                                  : Velkora::PixelFormat_Grayscale16;
    }

    // Monochrome images are expected in 16 bits whatever their allocated bits, so only the sign
    // matters; every other photometric interpretation is expected as RGB24.
    switch (information.GetPhotometricInterpretation())
    {
    case Velkora::PhotometricInterpretation_Monochrome1:
    case Velkora::PhotometricInterpretation_Monochrome2:
      return information.IsSigned() ? Velkora::PixelFormat_SignedGrayscale16
                                    : Velkora::PixelFormat_Grayscale16;
    default:
      return Velkora::PixelFormat_RGB24;
    }
  }

  bool DicomInstanceParameters::GetScaleAndOffset(float& scale, float& offset) const
  {
    double s = data_.doseGridScaling;
    double o = 0;
    if (data_.hasRescale)
    {
      s *= data_.rescaleSlope;
      o = data_.rescaleIntercept;
    }
    scale = static_cast<float>(s);
    offset = static_cast<float>(o);
    if (std::fabs(scale - 1.0f) <= SCALING_TOLERANCE && std::fabs(offset) <= SCALING_TOLERANCE)
    {
      // The values stay as they are stored, bit for bit.
      scale = 1;
      offset = 0;
      return false;
    }
    return true;
  }

  void DicomInstanceParameters::ApplyRescaleAndDoseScaling(Velkora::ImageAccessor& image) const
  {
    if (image.GetFormat() != Velkora::PixelFormat_Float32)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }

    float scale, offset;
    if (GetScaleAndOffset(scale, offset))
    {
      Velkora::ScaleShiftImage(image, offset, scale, false);
    }
  }

  float DicomInstanceParameters::ApplyRescaleAndDoseScaling(float storedValue) const
  {
    float scale, offset;
    GetScaleAndOffset(scale, offset);
    return storedValue * scale + offset;
  }

  namespace
  {
    // v x scale + offset for every pixel, in the same single-precision arithmetic as a
    // conversion to Float32 followed by ScaleShiftImage, but in one pass over the pixels.
    template <typename T>
    void ConvertAndScale(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& source,
                         float scale, float offset)
    {
      // The casts are unchecked: T must be the pixel type of the source, and the target a Float32
      // image at least as large. Rows are fetched one by one, as their addresses come from the
      // images and not from the width.
      for (unsigned int y = 0; y < source.GetHeight(); y++)
      {
        const T* in = static_cast<const T*>(source.GetConstRow(y));
        float* out = static_cast<float*>(target.GetRow(y));
        for (unsigned int x = 0; x < source.GetWidth(); x++)
        {
          out[x] = static_cast<float>(in[x]) * scale + offset;
        }
      }
    }
  } // namespace

  std::unique_ptr<Velkora::Image>
  DicomInstanceParameters::ConvertToFloat(const Velkora::ImageAccessor& frame) const
  {
    auto converted = std::make_unique<Velkora::Image>(Velkora::PixelFormat_Float32,
                                                      frame.GetWidth(), frame.GetHeight());
    float fscale, foffset;
    GetScaleAndOffset(fscale, foffset);

    // The formats of CT slices and doses, on the path of every slice a view cuts.
    switch (frame.GetFormat())
    {
    case Velkora::PixelFormat_SignedGrayscale16:
      ConvertAndScale<int16_t>(*converted, frame, fscale, foffset);
      break;
    case Velkora::PixelFormat_Grayscale16:
      ConvertAndScale<uint16_t>(*converted, frame, fscale, foffset);
      break;
    case Velkora::PixelFormat_Grayscale32:
      ConvertAndScale<uint32_t>(*converted, frame, fscale, foffset);
      break;
    default:
      Velkora::ConvertImage(*converted, frame);
      ApplyRescaleAndDoseScaling(*converted);
      break;
    }
    return converted;
  }

  bool DicomInstanceParameters::ComputeFrameOffsetsSpacing(double& spacing) const
  {
    const Vector& offsets = data_.frameOffsets;
    if (offsets.GetSize() == 0)
    {
      return false;
    }
    if (offsets.GetSize() == 1)
    {
      spacing = 1;
      return true;
    }
    // ReadFrameOffsets guarantees equal counts, so a mismatch here means a broken invariant of
    // this class, not a bad file.
    if (offsets.GetSize() != data_.numberOfFrames)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    // The step keeps its sign for the comparisons: offsets 0, -3, -6 have a step of -3, and the
    // spacing reported below is 3.
    const double step = offsets[1] - offsets[0];
    // Each step is compared with the first one, not with the one before it, so that small
    // differences cannot add up to a drift.
    for (size_t i = 2; i < offsets.GetSize(); i++)
    {
      if (!VectorMath::IsNear(offsets[i] - offsets[i - 1], step, FRAME_OFFSET_TOLERANCE))
      {
        LOG(ERROR) << "Unable to extract slice thickness from GridFrameOffsetVector (3004,000C) "
                      "(reason: varying spacing)";
        return false;
      }
    }

    // Frames at one position pass the test above, since all their steps are equal to 0; they need
    // a check of their own.
    if (std::abs(step) <= FRAME_OFFSET_TOLERANCE)
    {
      LOG(ERROR) << "Unable to extract slice thickness from GridFrameOffsetVector (3004,000C) "
                    "(reason: frames at one position)";
      return false;
    }

    // The output is written only once the offsets are accepted. The offsets win over a
    // SliceThickness that disagrees.
    spacing = std::abs(step);
    if (data_.hasSliceThickness &&
        !VectorMath::IsNear(data_.sliceThickness, spacing, FRAME_OFFSET_TOLERANCE))
    {
      LOG(WARNING) << "SliceThickness and GridFrameOffsetVector (3004,000C) do not match";
    }
    return true;
  }

  // Looks at the first two offsets only, which settles the direction when the offsets are evenly
  // spaced. Equal offsets, or fewer than two, do not count as reversed.
  bool DicomInstanceParameters::IsReversedFrameOffsets() const
  {
    const Vector& offsets = data_.frameOffsets;
    return offsets.GetSize() >= 2 && offsets[0] > offsets[1];
  }

  PlaneGeometry DicomInstanceParameters::GetPlaneOfLowestFrame() const
  {
    const Vector& offsets = data_.frameOffsets;
    PlaneGeometry plane = data_.plane;
    if (offsets.GetSize() > 0)
    {
      // The image position is that of the first frame, whether the offsets are relative to it
      // (the first offset is 0) or are positions along the normal themselves.
      const double* first = offsets.GetData();
      // The minimum is searched rather than taken from one end, so the order of the frames does
      // not matter. Offsets 10, 7, 4 move the origin by 4 - 10 = -6 along the normal; offsets 0,
      // 3, 6 leave it in place.
      const double lowest = *std::min_element(first, first + offsets.GetSize());
      plane.SetOrigin(plane.GetOrigin() + (lowest - offsets[0]) * plane.GetNormal());
    }
    return plane;
  }
} // namespace VelkoraKrale
