// Draws a FloatTextureSceneLayer (a CT slice): packed to 16 bits once per revision, windowed on
// the GPU at every paint.
#pragma once

#include "OpenGL/OpenGLFloatTextureProgram.h"

#include "Scene2D/CompositorHelper.h"
#include "Scene2D/FloatTextureSceneLayer.h"

namespace VelkoraKrale
{
  class OpenGLFloatTextureRenderer : public CompositorHelper::ILayerRenderer
  {
  private:
    IOpenGLContext& context_;
    OpenGLFloatTextureProgram& program_;
    std::unique_ptr<OpenGLTexture> texture_;
    AffineTransform2D layerTransform_;
    float offset_;
    float slope_;
    float windowCenter_;
    float windowWidth_;
    bool invert_;

  public:
    OpenGLFloatTextureRenderer(IOpenGLContext& context, OpenGLFloatTextureProgram& program,
                               const FloatTextureSceneLayer& layer);

    virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                        unsigned int canvasHeight) override;

    // The layer must be a FloatTextureSceneLayer (else a cast failure); a logarithmic one is
    // ErrorCode_NotImplemented.
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
