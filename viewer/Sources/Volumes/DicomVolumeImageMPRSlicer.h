// Cuts a volume along one of its three projections (axial, coronal, sagittal).
#pragma once

#include "Geometry/ProjectionAxis.h"
#include "Volumes/IVolumeSlicer.h"

#include <memory>

namespace VelkoraKrale
{
  class DicomVolumeImage;

  class DicomVolumeImageMPRSlicer : public IVolumeSlicer
  {
  private:
    std::shared_ptr<DicomVolumeImage> volume_;

  public:
    // The slice of a volume under a plane parallel to one of its projections.
    class Slice : public IExtractedSlice
    {
    private:
      const DicomVolumeImage& volume_;
      uint64_t revision_;
      bool valid_;
      ProjectionAxis projection_;
      unsigned int sliceIndex_;

      void CheckValid() const;

    public:
      // The volume must have a geometry.
      Slice(const DicomVolumeImage& volume, const PlaneGeometry& cuttingPlane);

      // Loaders that count revisions per slice give their own.
      void SetRevision(uint64_t revision) { revision_ = revision; }

      ProjectionAxis GetProjection() const;

      unsigned int GetSliceIndex() const;

      bool IsValid() override { return valid_; }

      uint64_t GetRevision() override { return revision_; }

      // ErrorCode_NullPointer without a configurator; the texture's pixel (i, j) is placed at
      // the centre of its voxel on the cutting plane.
      std::unique_ptr<ISceneLayer> CreateSceneLayer(ILayerStyleConfigurator* configurator,
                                                    const PlaneGeometry& cuttingPlane) override;
    };

    explicit DicomVolumeImageMPRSlicer(const std::shared_ptr<DicomVolumeImage>& volume);

    ~DicomVolumeImageMPRSlicer() override;

    std::unique_ptr<IExtractedSlice> CutSlice(const PlaneGeometry& cuttingPlane) override;
  };
} // namespace VelkoraKrale
