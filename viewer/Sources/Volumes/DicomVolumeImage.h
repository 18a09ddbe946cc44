// A 3D volume of a DICOM series or multi-frame instance: its geometry, its voxels and the DICOM
// parameters that turn a slice of voxels into physical values.
#pragma once

#include "Geometry/VolumeImageGeometry.h"
#include "Messages/OriginMessage.h"
#include "Volumes/VoxelBuffer.h"

#include <cstdint>
#include <memory>

namespace VelkoraKrale
{
  class DicomInstanceParameters;

  class DicomVolumeImage
  {
  private:
    uint64_t revision_;
    std::unique_ptr<VolumeImageGeometry> geometry_;
    std::unique_ptr<VoxelBuffer> image_;
    std::unique_ptr<DicomInstanceParameters> parameters_;
    bool hasDisplayRange_;
    float displayRangeMin_;
    float displayRangeMax_;

    void CheckHasGeometry() const;

  public:
    // Sent once the geometry is known and the voxels are allocated.
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, GeometryReadyMessage, DicomVolumeImage);

    // Sent after voxels changed.
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, ContentUpdatedMessage, DicomVolumeImage);

    DicomVolumeImage();

    ~DicomVolumeImage();

    DicomVolumeImage(const DicomVolumeImage&) = delete;
    DicomVolumeImage& operator=(const DicomVolumeImage&) = delete;

    uint64_t GetRevision() const { return revision_; }

    void IncrementRevision() { revision_++; }

    // Allocates width x height x depth voxels of the geometry (ErrorCode_NotEnoughMemory
    // beyond the voxel store's limit).
    void Initialize(const VolumeImageGeometry& geometry, Velkora::PixelFormat format,
                    bool computeRange);

    void StoreDicomParameters(const DicomInstanceParameters& parameters);

    bool HasGeometry() const { return geometry_ != nullptr && image_ != nullptr; }

    const VolumeImageGeometry& GetGeometry() const;

    VoxelBuffer& GetPixelData();

    const VoxelBuffer& GetPixelData() const;

    bool HasDicomParameters() const { return parameters_ != nullptr; }

    const DicomInstanceParameters& GetDicomParameters() const;

    // The physical values (HU, dose units) that a colour map spans over the whole volume, the
    // same in every slice and view; set by the loader that knows the voxels' distribution,
    // before the revision that brings those voxels. Initialize forgets it.
    void SetDisplayRange(float minValue, float maxValue);

    bool HasDisplayRange() const { return hasDisplayRange_; }

    // ErrorCode_BadSequenceOfCalls without a range.
    float GetDisplayRangeMin() const;

    float GetDisplayRangeMax() const;
  };
} // namespace VelkoraKrale
