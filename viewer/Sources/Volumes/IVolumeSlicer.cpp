#include "Volumes/IVolumeSlicer.h"

#include "Core/VelkoraAssert.h"
#include "Logging/Logging.h"
#include "Scene2D/ISceneLayer.h"

namespace VelkoraKrale
{
  uint64_t IVolumeSlicer::InvalidSlice::GetRevision()
  {
    LOG(ERROR) << "IVolumeSlicer::InvalidSlice::GetRevision()";
    throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
  }

  std::unique_ptr<ISceneLayer>
  IVolumeSlicer::InvalidSlice::CreateSceneLayer(ILayerStyleConfigurator* /* configurator */,
                                                const PlaneGeometry& /* cuttingPlane */)
  {
    LOG(ERROR) << "IVolumeSlicer::InvalidSlice::CreateSceneLayer()";
    throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
  }
} // namespace VelkoraKrale
