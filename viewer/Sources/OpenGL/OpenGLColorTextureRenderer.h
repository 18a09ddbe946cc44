// Draws a ColorTextureSceneLayer; the base of the renderers that draw a texture prepared on the
// CPU through the colour program.
#pragma once

#include "OpenGL/OpenGLColorTextureProgram.h"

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

  protected:
    // Nothing drawn until Load().
    OpenGLColorTextureRenderer(IOpenGLContext& context, OpenGLColorTextureProgram& program);

    // Uploads `texture`, which `layerTransform` places in the scene.
    void Load(const Velkora::ImageAccessor& texture, bool isLinearInterpolation,
              const AffineTransform2D& layerTransform);

  public:
    OpenGLColorTextureRenderer(IOpenGLContext& context, OpenGLColorTextureProgram& program,
                               const ColorTextureSceneLayer& layer);

    virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                        unsigned int canvasHeight) override;

    // The layer must be a ColorTextureSceneLayer (else a cast failure).
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
