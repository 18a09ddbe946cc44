#include "Scene2DViewport/VolumeSceneLayerSource.h"

#include "Core/VelkoraAssert.h"
#include "Geometry/VectorMath.h"
#include "Logging/Logging.h"
#include "Scene2D/NullLayer.h"
#include "Scene2D/Scene2D.h"
#include "Scene2DViewport/IViewport.h"
#include "Scene2DViewport/ViewportController.h"

namespace VelkoraKrale
{
  VolumeSceneLayerSource::VolumeSceneLayerSource(const std::shared_ptr<IViewport>& viewport,
                                                 int layerDepth,
                                                 const std::shared_ptr<IVolumeSlicer>& slicer)
      : viewport_(viewport), layerDepth_(layerDepth), slicer_(slicer), lastRevision_(0),
        lastConfiguratorRevision_(0)
  {
    if (slicer_ == nullptr || viewport == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }

    std::unique_ptr<IViewport::ILock> lock = viewport->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();
    VELKORA_ASSERT(!scene.HasLayer(layerDepth_));
    scene.SetLayer(layerDepth_, new NullLayer);
  }

  void VolumeSceneLayerSource::SetConfigurator(ILayerStyleConfigurator* configurator)
  {
    if (configurator == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    configurator_.reset(configurator);
  }

  ILayerStyleConfigurator& VolumeSceneLayerSource::GetConfigurator() const
  {
    if (configurator_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return *configurator_;
  }

  void VolumeSceneLayerSource::Update(const PlaneGeometry& cuttingPlane)
  {
    std::shared_ptr<IViewport> viewport = viewport_.lock();
    if (viewport == nullptr)
    {
      return;
    }
    std::unique_ptr<IViewport::ILock> lock = viewport->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();

    std::unique_ptr<IVolumeSlicer::IExtractedSlice> slice = slicer_->CutSlice(cuttingPlane);
    if (slice == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    if (!slice->IsValid())
    {
      scene.DeleteLayer(layerDepth_);
      lastPlane_.reset();
      return;
    }

    double distance;
    if (lastPlane_ != nullptr &&
        PlaneGeometry::ComputeDistance(distance, *lastPlane_, cuttingPlane) &&
        VectorMath::IsCloseToZero(distance) && slice->GetRevision() == lastRevision_)
    {
      // Same content: only a new style needs to reach the layer.
      if (configurator_ != nullptr && configurator_->GetRevision() != lastConfiguratorRevision_ &&
          scene.HasLayer(layerDepth_))
      {
        configurator_->ApplyStyle(scene.GetLayer(layerDepth_));
        lastConfiguratorRevision_ = configurator_->GetRevision();
      }
      return;
    }

    LOG(TRACE) << "VolumeSceneLayerSource::Update -- Content has changed: An update is needed";
    lastPlane_ = std::make_unique<PlaneGeometry>(cuttingPlane);
    lastRevision_ = slice->GetRevision();

    std::unique_ptr<ISceneLayer> layer = slice->CreateSceneLayer(configurator_.get(), cuttingPlane);
    if (layer == nullptr)
    {
      LOG(TRACE) << "VolumeSceneLayerSource::Update -- (layer.get() == NULL)";
      scene.DeleteLayer(layerDepth_);
      lastPlane_.reset();
      return;
    }

    LOG(TRACE) << "VolumeSceneLayerSource::Update -- (layer.get() != NULL)";
    if (configurator_ != nullptr)
    {
      lastConfiguratorRevision_ = configurator_->GetRevision();
      configurator_->ApplyStyle(*layer);
    }
    scene.SetLayer(layerDepth_, layer.release());
  }
} // namespace VelkoraKrale
