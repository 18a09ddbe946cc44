// Something that can be cut by a view's plane into a scene layer: a volume, or a loader that
// fills one.
#pragma once

#include <cstdint>
#include <memory>

namespace VelkoraKrale
{
  class ILayerStyleConfigurator;
  class ISceneLayer;
  class PlaneGeometry;

  class IVolumeSlicer
  {
  public:
    // The slice under one cutting plane, as of the revision it was cut at.
    class IExtractedSlice
    {
    public:
      virtual ~IExtractedSlice() = default;

      virtual bool IsValid() = 0;

      // Changes whenever the slice's content changes.
      virtual uint64_t GetRevision() = 0;

      // A new layer, or null when nothing is to be drawn. `configurator` may be null for the
      // slicers that need none.
      virtual std::unique_ptr<ISceneLayer> CreateSceneLayer(ILayerStyleConfigurator* configurator,
                                                            const PlaneGeometry& cuttingPlane) = 0;
    };

    // The slice of a volume that has no geometry yet, or that a plane does not cut.
    class InvalidSlice : public IExtractedSlice
    {
    public:
      bool IsValid() override { return false; }

      uint64_t GetRevision() override;

      std::unique_ptr<ISceneLayer> CreateSceneLayer(ILayerStyleConfigurator* configurator,
                                                    const PlaneGeometry& cuttingPlane) override;
    };

    virtual ~IVolumeSlicer() = default;

    virtual std::unique_ptr<IExtractedSlice> CutSlice(const PlaneGeometry& cuttingPlane) = 0;
  };
} // namespace VelkoraKrale
