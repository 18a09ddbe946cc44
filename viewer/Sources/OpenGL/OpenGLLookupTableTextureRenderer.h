// Draws a LookupTableTextureSceneLayer (a dose slice): coloured on the CPU once per revision,
// composited over the layers below with premultiplied alpha.
#pragma once

#include "OpenGLColorTextureProgram.h"

#include "Scene2D/CompositorHelper.h"
#include "Scene2D/LookupTableTextureSceneLayer.h"

namespace VelkoraKrale
{
  class OpenGLLookupTableTextureRenderer : public CompositorHelper::ILayerRenderer
  {
  private:
    IOpenGLContext& context_;
    OpenGLColorTextureProgram& program_;
    std::unique_ptr<OpenGLTexture> texture_;
    AffineTransform2D layerTransform_;

  public:
    OpenGLLookupTableTextureRenderer(IOpenGLContext& context, OpenGLColorTextureProgram& program,
                                     const LookupTableTextureSceneLayer& layer);

    virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                        unsigned int canvasHeight) override;

    // The layer must be a LookupTableTextureSceneLayer (else a cast failure).
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
