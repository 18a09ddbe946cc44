// Draws a ColorTextureSceneLayer.
#pragma once

#include "OpenGLColorTextureProgram.h"

#include "Scene2D/ColorTextureSceneLayer.h"
#include "Scene2D/CompositorHelper.h"

namespace VelkoraKrale
{
  class OpenGLColorTextureRenderer : public CompositorHelper::ILayerRenderer
  {
  private:
    IOpenGLContext& context_;
    OpenGLColorTextureProgram& program_;
    std::unique_ptr<OpenGLTexture> texture_;
    AffineTransform2D layerTransform_;

  public:
    OpenGLColorTextureRenderer(IOpenGLContext& context, OpenGLColorTextureProgram& program,
                               const ColorTextureSceneLayer& layer);

    virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                        unsigned int canvasHeight) override;

    // The layer must be a ColorTextureSceneLayer (else a cast failure).
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
