#include "Volumes/DicomVolumeImageMPRSlicer.h"

#include "Core/VelkoraAssert.h"
#include "Geometry/VolumeImageGeometry.h"
#include "Logging/Logging.h"
#include "Scene2D/TextureBaseSceneLayer.h"
#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/DicomVolumeImage.h"
#include "Volumes/ILayerStyleConfigurator.h"

namespace VelkoraKrale
{
  DicomVolumeImageMPRSlicer::Slice::Slice(const DicomVolumeImage& volume,
                                          const PlaneGeometry& cuttingPlane)
      : volume_(volume), revision_(volume.GetRevision()), valid_(false),
        projection_(ProjectionAxis_Axial), sliceIndex_(0)
  {
    uint32_t index = 0;
    // A plane that matches no slice is not an error here: the object is still built, and
    // CheckValid refuses its later use.
    valid_ = volume.GetGeometry().LocateSlice(projection_, index, cuttingPlane);
    sliceIndex_ = index;
  }

  void DicomVolumeImageMPRSlicer::Slice::CheckValid() const
  {
    VELKORA_THROW_IF("DicomVolumeImageMPRSlicer::Slice", !valid_,
                     Velkora::ErrorCode_BadSequenceOfCalls);
  }

  ProjectionAxis DicomVolumeImageMPRSlicer::Slice::GetProjection() const
  {
    CheckValid();
    return projection_;
  }

  unsigned int DicomVolumeImageMPRSlicer::Slice::GetSliceIndex() const
  {
    CheckValid();
    return sliceIndex_;
  }

  std::unique_ptr<ISceneLayer>
  DicomVolumeImageMPRSlicer::Slice::CreateSceneLayer(ILayerStyleConfigurator* configurator,
                                                     const PlaneGeometry& cuttingPlane)
  {
    CheckValid();
    if (configurator == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer,
                                      "A style configurator is mandatory for textures", false);
    }

    const VolumeImageGeometry& geometry = volume_.GetGeometry();
    std::unique_ptr<TextureBaseSceneLayer> texture;
    {
      // The accessor may point into an image owned by the reader itself (an extracted sagittal
      // slice), so the reader has to outlive the creation of the texture.
      const VoxelBuffer::SliceReader reader(volume_.GetPixelData(), projection_, sliceIndex_);
      texture =
          configurator->CreateTextureFromDicom(reader.GetAccessor(), volume_.GetDicomParameters());
    }

    const PlaneGeometry& projectionPlane = geometry.GetProjectionPlane(projection_);
    const Vector voxelSize = geometry.GetVoxelSize(projection_);
    // Each axis is scaled to one voxel, so one pixel step moves one voxel: with a voxel width of
    // 0.5, pixel (10, 0) lies 5 units along X from the origin.
    texture->PlaceOnCuttingPlane(cuttingPlane, projectionPlane.GetOrigin(),
                                 projectionPlane.GetAxisX() * voxelSize[0],
                                 projectionPlane.GetAxisY() * voxelSize[1]);
    return texture;
  }

  DicomVolumeImageMPRSlicer::DicomVolumeImageMPRSlicer(
      const std::shared_ptr<DicomVolumeImage>& volume)
      : volume_(volume)
  {
    if (volume_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
  }

  DicomVolumeImageMPRSlicer::~DicomVolumeImageMPRSlicer()
  {
    LOG(TRACE) << "DicomVolumeImageMPRSlicer::~DicomVolumeImageMPRSlicer()";
  }

  std::unique_ptr<IVolumeSlicer::IExtractedSlice>
  DicomVolumeImageMPRSlicer::CutSlice(const PlaneGeometry& cuttingPlane)
  {
    if (volume_->HasGeometry())
    {
      return std::make_unique<Slice>(*volume_, cuttingPlane);
    }
    return std::make_unique<InvalidSlice>();
  }
} // namespace VelkoraKrale
