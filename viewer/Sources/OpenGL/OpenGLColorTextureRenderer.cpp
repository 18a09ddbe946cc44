// Rendering of colour-texture layers.
#include "OpenGLColorTextureRenderer.h"

namespace VelkoraKrale
{
  OpenGLColorTextureRenderer::OpenGLColorTextureRenderer(IOpenGLContext& context,
                                                         OpenGLColorTextureProgram& program,
                                                         const ColorTextureSceneLayer& layer)
      : context_(context), program_(program)
  {
    Update(layer);
  }

  void OpenGLColorTextureRenderer::Render(const AffineTransform2D& transform,
                                          unsigned int canvasWidth, unsigned int canvasHeight)
  {
    if (texture_.get() != nullptr)
    {
      program_.Apply(*texture_, AffineTransform2D::Compose(transform, layerTransform_), canvasWidth,
                     canvasHeight);
    }
  }

  void OpenGLColorTextureRenderer::Update(const ISceneLayer& layer)
  {
    const ColorTextureSceneLayer& texture = dynamic_cast<const ColorTextureSceneLayer&>(layer);
    std::unique_ptr<OpenGLTexture> uploaded(new OpenGLTexture(context_));
    uploaded->Load(texture.GetTexture(), texture.IsLinearInterpolation());
    texture_ = std::move(uploaded);
    layerTransform_ = texture.GetTransform();
  }
} // namespace VelkoraKrale
