// An empty layer, which reserves a depth of the scene until real content arrives.
#pragma once

#include "Scene2D/ISceneLayer.h"

namespace VelkoraKrale
{
  class NullLayer : public ISceneLayer
  {
  public:
    virtual ISceneLayer* Clone() const override { return new NullLayer; }

    virtual Type GetLayerType() const override { return Type_NullLayer; }

    virtual void GetBounds(BoundingBox2D& target) const override { target.Clear(); }

    virtual uint64_t GetRevision() const override { return 0; }
  };
} // namespace VelkoraKrale
