// A texture of colours (or gray levels), drawn as it is with premultiplied-alpha blending.
#pragma once

#include "Scene2D/TextureBaseSceneLayer.h"

namespace VelkoraKrale
{
  class ColorTextureSceneLayer : public TextureBaseSceneLayer
  {
  public:
    // A copy of an RGB24, RGBA32 or Grayscale8 image; ErrorCode_IncompatibleImageFormat for any
    // other format.
    explicit ColorTextureSceneLayer(const Velkora::ImageAccessor& texture);

    virtual ISceneLayer* Clone() const override;

    virtual Type GetLayerType() const override { return Type_ColorTexture; }
  };
} // namespace VelkoraKrale
