#include "Volumes/DicomVolumeImage.h"

#include "Core/VelkoraAssert.h"
#include "Volumes/DicomInstanceParameters.h"

namespace VelkoraKrale
{
  DicomVolumeImage::DicomVolumeImage()
      : revision_(0), hasDisplayRange_(false), displayRangeMin_(0), displayRangeMax_(0)
  {
  }

  // Defined here because unique_ptr needs the complete DicomInstanceParameters to delete it, and
  // the header only forward-declares it.
  DicomVolumeImage::~DicomVolumeImage() = default;

  void DicomVolumeImage::CheckHasGeometry() const
  {
    VELKORA_THROW_IF("DicomVolumeImage", !HasGeometry(), Velkora::ErrorCode_BadSequenceOfCalls);
  }

  void DicomVolumeImage::Initialize(const VolumeImageGeometry& geometry,
                                    Velkora::PixelFormat format, bool computeRange)
  {
    // The voxels first: a volume too large to allocate keeps its previous state.
    auto image = std::make_unique<VoxelBuffer>(format, geometry.GetWidth(), geometry.GetHeight(),
                                               geometry.GetDepth(), computeRange);
    geometry_ = std::make_unique<VolumeImageGeometry>(geometry);
    image_ = std::move(image);
    hasDisplayRange_ = false;
    revision_++;
  }

  void DicomVolumeImage::StoreDicomParameters(const DicomInstanceParameters& parameters)
  {
    parameters_ = std::make_unique<DicomInstanceParameters>(parameters);
    revision_++;
  }

  void DicomVolumeImage::SetDisplayRange(float minValue, float maxValue)
  {
    hasDisplayRange_ = true;
    displayRangeMin_ = minValue;
    displayRangeMax_ = maxValue;
  }

  float DicomVolumeImage::GetDisplayRangeMin() const
  {
    VELKORA_THROW_IF("DicomVolumeImage", !hasDisplayRange_, Velkora::ErrorCode_BadSequenceOfCalls);
    return displayRangeMin_;
  }

  float DicomVolumeImage::GetDisplayRangeMax() const
  {
    VELKORA_THROW_IF("DicomVolumeImage", !hasDisplayRange_, Velkora::ErrorCode_BadSequenceOfCalls);
    return displayRangeMax_;
  }

  const VolumeImageGeometry& DicomVolumeImage::GetGeometry() const
  {
    CheckHasGeometry();
    return *geometry_;
  }

  // Writing through this reference leaves the revision unchanged; call IncrementRevision
  // afterwards.
  VoxelBuffer& DicomVolumeImage::GetPixelData()
  {
    CheckHasGeometry();
    return *image_;
  }

  const VoxelBuffer& DicomVolumeImage::GetPixelData() const
  {
    CheckHasGeometry();
    return *image_;
  }

  const DicomInstanceParameters& DicomVolumeImage::GetDicomParameters() const
  {
    VELKORA_THROW_IF("DicomVolumeImage", !HasDicomParameters(),
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return *parameters_;
  }
} // namespace VelkoraKrale
