// One layer of a 2D scene: a texture, polylines or text placed in scene coordinates.
#pragma once

#include "Geometry/BoundingBox2D.h"

#include <cstdint>

namespace VelkoraKrale
{
  class ISceneLayer
  {
  public:
    // The renderer is chosen from this number (and the layer cast to the matching class).
    enum Type
    {
      Type_NullLayer = 0,
      Type_InfoPanel = 1,
      Type_ColorTexture = 2,
      Type_Polyline = 3,
      Type_Text = 4,
      Type_FloatTexture = 5,
      Type_LookupTableTexture = 6,
      Type_Macro = 7,
      Type_Arrow = 8
    };

    virtual ~ISceneLayer() {}

    // A deep copy, owned by the caller.
    virtual ISceneLayer* Clone() const = 0;

    virtual Type GetLayerType() const = 0;

    // Cleared first; empty when the layer has nothing to fit the view to.
    virtual void GetBounds(BoundingBox2D& target) const = 0;

    // Increases on every change that alters the rendering: renderers compare it, not contents.
    virtual uint64_t GetRevision() const = 0;
  };
} // namespace VelkoraKrale
