// Draws a TextSceneLayer in canvas pixels at its anchored scene position.
#pragma once

#include "OpenGL/OpenGLTextProgram.h"

#include "Scene2D/CompositorHelper.h"
#include "Scene2D/TextSceneLayer.h"

namespace VelkoraKrale
{
  class OpenGLTextRenderer : public CompositorHelper::ILayerRenderer
  {
  private:
    IOpenGLContext& context_;
    OpenGLTextProgram& program_;
    const GlyphTextureAlphabet& alphabet_;
    OpenGLTexture& texture_;
    std::unique_ptr<OpenGLTextProgram::Data> data_;
    double x_;
    double y_;
    TextAnchor anchor_;
    unsigned int border_;

  public:
    // `alphabet` and `texture` are the font's, owned by the compositor.
    OpenGLTextRenderer(IOpenGLContext& context, OpenGLTextProgram& program,
                       const GlyphTextureAlphabet& alphabet, OpenGLTexture& texture,
                       const TextSceneLayer& layer);

    virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                        unsigned int canvasHeight) override;

    // The layer must be a TextSceneLayer (else a cast failure).
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
