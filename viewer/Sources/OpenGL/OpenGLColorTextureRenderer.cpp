// Rendering of colour-texture layers.
#include "OpenGL/OpenGLColorTextureRenderer.h"

namespace VelkoraKrale
{
  // Holds one uploaded texture and its placement in the scene, and draws both through a colour
  // program shared with other renderers. Update unpacks a layer into Load, which replaces texture
  // and placement; Render then combines that placement with the view's transform.
  OpenGLColorTextureRenderer::OpenGLColorTextureRenderer(IOpenGLContext& context,
                                                         OpenGLColorTextureProgram& program)
      : context_(context), program_(program)
  {
  }

  OpenGLColorTextureRenderer::OpenGLColorTextureRenderer(IOpenGLContext& context,
                                                         OpenGLColorTextureProgram& program,
                                                         const ColorTextureSceneLayer& layer)
      : OpenGLColorTextureRenderer(context, program)
  {
    // Inside a constructor this virtual call runs this class's own version, even when a derived
    // object is being built.
    Update(layer);
  }

  void OpenGLColorTextureRenderer::Load(const Velkora::ImageAccessor& texture,
                                        bool isLinearInterpolation,
                                        const AffineTransform2D& layerTransform)
  {
    // Uploaded into a local first, so that if the upload throws, the old texture and its transform
    // stay in place together.
    std::unique_ptr<OpenGLTexture> uploaded(new OpenGLTexture(context_));
    uploaded->Load(texture, isLinearInterpolation);
    texture_ = std::move(uploaded);
    layerTransform_ = layerTransform;
  }

  void OpenGLColorTextureRenderer::Render(const AffineTransform2D& transform,
                                          unsigned int canvasWidth, unsigned int canvasHeight)
  {
    if (texture_.get() != nullptr)
    {
      // The layer's transform acts first, from texture to scene, then the view's, from scene to
      // canvas.
      program_.Apply(*texture_, AffineTransform2D::Compose(transform, layerTransform_), canvasWidth,
                     canvasHeight);
    }
  }

  void OpenGLColorTextureRenderer::Update(const ISceneLayer& layer)
  {
    const ColorTextureSceneLayer& texture = dynamic_cast<const ColorTextureSceneLayer&>(layer);
    Load(texture.GetTexture(), texture.IsLinearInterpolation(), texture.GetTransform());
  }
} // namespace VelkoraKrale
