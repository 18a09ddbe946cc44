// What the loaders read from the tags of one DICOM instance before its frames become voxels:
// identifiers, size, plane, spacing, frame offsets, rescaling, dose scaling, window presets.
#pragma once

#include "Core/Enumerations.h"
#include "Core/IDynamicObject.h"
#include "DicomFormat/DicomImageInformation.h"
#include "DicomFormat/DicomMap.h"
#include "Geometry/PlaneGeometry.h"
#include "Geometry/Vector.h"
#include "Images/Image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  // The kind of a SOP class, as far as the viewer cares.
  enum SopClassKind
  {
    SopClassKind_Other = 0,
    SopClassKind_RTDose = 1,
    SopClassKind_RTStruct = 2,
    SopClassKind_RTPlan = 3,
    SopClassKind_EncapsulatedPdf = 4,
    SopClassKind_VideoEndoscopic = 5,
    SopClassKind_VideoMicroscopic = 6,
    SopClassKind_VideoPhotographic = 7,
    SopClassKind_Segmentation = 8
  };

  // Surrounding spaces are ignored; an unknown UID is SopClassKind_Other.
  SopClassKind StringToSopClassKind(const std::string& uid);

  // A dynamic object, so that it can ride as the payload of a slice being sorted.
  class DicomInstanceParameters : public Velkora::IDynamicObject
  {
  private:
    struct Data
    {
      std::string instanceId; // the server's identifier, not a DICOM tag
      std::string studyInstanceUid;
      std::string seriesInstanceUid;
      std::string sopInstanceUid;
      SopClassKind sopClass = SopClassKind_Other;
      uint32_t numberOfFrames = 1;
      bool hasNumberOfFrames = false;
      uint32_t width = 0;
      uint32_t height = 0;
      double sliceThickness = 0;
      bool hasSliceThickness = false;
      double pixelSpacingX = 1;
      double pixelSpacingY = 1;
      bool hasPixelSpacing = false;
      PlaneGeometry plane;
      Vector frameOffsets;
      bool hasRescale = false;
      double rescaleIntercept = 0;
      double rescaleSlope = 1;
      Vector windowingPresetCenters;
      Vector windowingPresetWidths;
      bool hasIndexInSeries = false;
      uint32_t indexInSeries = 0;
      double doseGridScaling = 1;
      std::string frameOfReferenceUid;
      std::string doseUnits;
      int32_t instanceNumber = 0;
    };

    Data data_;
    // Shared by the copies: neither changes once read.
    std::shared_ptr<const Velkora::DicomMap> tags_;
    mutable std::shared_ptr<const Velkora::DicomImageInformation> imageInformation_;

    void ReadFrameOffsets(const Velkora::DicomMap& tags);

    void ReadRescaleAndDoseScaling(const Velkora::DicomMap& tags);

    void ReadWindowingPresets(const Velkora::DicomMap& tags);

    // The single-precision factor and offset that turn stored values into physical ones (the
    // rescale of a CT, the dose grid scaling of a dose); false, with 1 and 0, when they are
    // within a float's precision of those.
    bool GetScaleAndOffset(float& scale, float& offset) const;

  public:
    // ErrorCode_BadFileFormat without StudyInstanceUID, SeriesInstanceUID or SOPInstanceUID;
    // other missing tags get the defaults above (with a log entry where they matter).
    explicit DicomInstanceParameters(const Velkora::DicomMap& tags);

    virtual ~DicomInstanceParameters() = default;

    DicomInstanceParameters(const DicomInstanceParameters&) = default;
    DicomInstanceParameters& operator=(const DicomInstanceParameters&) = default;

    const std::string& GetInstanceId() const { return data_.instanceId; }

    void SetInstanceId(const std::string& id) { data_.instanceId = id; }

    const std::string& GetStudyInstanceUid() const { return data_.studyInstanceUid; }

    const std::string& GetSeriesInstanceUid() const { return data_.seriesInstanceUid; }

    const std::string& GetSopInstanceUid() const { return data_.sopInstanceUid; }

    SopClassKind GetSopClass() const { return data_.sopClass; }

    uint32_t GetNumberOfFrames() const { return data_.numberOfFrames; }

    bool HasNumberOfFrames() const { return data_.hasNumberOfFrames; }

    uint32_t GetWidth() const { return data_.width; }

    uint32_t GetHeight() const { return data_.height; }

    bool HasSliceThickness() const { return data_.hasSliceThickness; }

    double GetSliceThickness() const { return data_.sliceThickness; }

    bool HasPixelSpacing() const { return data_.hasPixelSpacing; }

    // Between columns (along a row).
    double GetPixelSpacingX() const { return data_.pixelSpacingX; }

    // Between rows (along a column).
    double GetPixelSpacingY() const { return data_.pixelSpacingY; }

    const PlaneGeometry& GetGeometry() const { return data_.plane; }

    // One value per frame (mm along the normal), empty when absent or inconsistent.
    const Vector& GetFrameOffsets() const { return data_.frameOffsets; }

    bool HasRescale() const { return data_.hasRescale; }

    double GetRescaleIntercept() const { return data_.rescaleIntercept; }

    double GetRescaleSlope() const { return data_.rescaleSlope; }

    // Only presets whose centre and width both parse, in equal numbers.
    size_t GetWindowingPresetsCount() const { return data_.windowingPresetCenters.GetSize(); }

    double GetWindowingPresetCenter(size_t i) const;

    double GetWindowingPresetWidth(size_t i) const;

    bool HasIndexInSeries() const { return data_.hasIndexInSeries; }

    uint32_t GetIndexInSeries() const { return data_.indexInSeries; }

    double GetDoseGridScaling() const { return data_.doseGridScaling; }

    const std::string& GetFrameOfReferenceUid() const { return data_.frameOfReferenceUid; }

    const std::string& GetDoseUnits() const { return data_.doseUnits; }

    int32_t GetInstanceNumber() const { return data_.instanceNumber; }

    const Velkora::DicomMap& GetTags() const { return *tags_; }

    // Built from the tags on first use (ErrorCode_BadFileFormat when the image tags are bad).
    const Velkora::DicomImageInformation& GetImageInformation() const;

    // The format the decoded frames of this instance must have.
    Velkora::PixelFormat GetExpectedPixelFormat() const;

    // In place on a Float32 image (ErrorCode_IncompatibleImageFormat otherwise): v becomes
    // v x slope x dose scaling + intercept.
    void ApplyRescaleAndDoseScaling(Velkora::ImageAccessor& image) const;

    // The same rule for one stored value, in the same single-precision arithmetic: a value of
    // the voxels (a dose's maximum, a colour range) reads as the textures cut from them.
    float ApplyRescaleAndDoseScaling(float storedValue) const;

    // A new Float32 image of the frame's values in physical units (HU, Gy...).
    std::unique_ptr<Velkora::Image> ConvertToFloat(const Velkora::ImageAccessor& frame) const;

    // The distance between consecutive frames of a multi-frame instance (mm): 1.0 for a single
    // offset, else the common step of the offsets in absolute value. False, with an error in the
    // log, without offsets, with offsets not evenly spaced to within 0.001 mm, or with offsets
    // that do not move (voxels of no thickness). A SliceThickness that disagrees is only warned
    // about. ErrorCode_InternalError if there are not as many offsets as frames.
    bool ComputeFrameOffsetsSpacing(double& spacing) const;

    // The offsets decrease: the last frame lies lowest along the normal.
    bool IsReversedFrameOffsets() const;

    // The plane of the frame lying lowest along the normal: the instance's plane (that of the
    // first frame) moved along its normal by the smallest offset minus the first one, which
    // serves offsets relative to the first frame and absolute ones alike; the instance's plane
    // itself without offsets.
    PlaneGeometry GetPlaneOfLowestFrame() const;
  };
} // namespace VelkoraKrale
