// Keeps one layer of a viewport's scene in step with a volume slicer and the view's cutting
// plane: the layer is rebuilt only when the plane or the slice's content changed, and only
// restyled when the style changed.
#pragma once

#include "Geometry/PlaneGeometry.h"
#include "Volumes/ILayerStyleConfigurator.h"
#include "Volumes/IVolumeSlicer.h"

#include <cstdint>
#include <memory>

namespace VelkoraKrale
{
  class IViewport;

  class VolumeSceneLayerSource
  {
  private:
    std::weak_ptr<IViewport> viewport_;
    int layerDepth_;
    std::shared_ptr<IVolumeSlicer> slicer_;
    std::unique_ptr<ILayerStyleConfigurator> configurator_;
    std::unique_ptr<PlaneGeometry> lastPlane_;
    uint64_t lastRevision_;
    uint64_t lastConfiguratorRevision_;

  public:
    // Reserves `layerDepth` in the viewport's scene (ErrorCode_InternalError if it is taken);
    // `slicer` must not be null.
    VolumeSceneLayerSource(const std::shared_ptr<IViewport>& viewport, int layerDepth,
                           const std::shared_ptr<IVolumeSlicer>& slicer);

    int GetLayerDepth() const { return layerDepth_; }

    // Takes ownership; null is ErrorCode_NullPointer.
    void SetConfigurator(ILayerStyleConfigurator* configurator);

    bool HasConfigurator() const { return configurator_ != nullptr; }

    ILayerStyleConfigurator& GetConfigurator() const;

    void Update(const PlaneGeometry& cuttingPlane);
  };
} // namespace VelkoraKrale
