// Rendering of float-texture layers.
#include "OpenGL/OpenGLFloatTextureRenderer.h"

#include "OpenGL/PackedFloatTexture.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  // Keeps the packed texture of one layer on the GPU, with the numbers needed to restore and
  // window it. Update does the costly packing and upload, and Render only passes the kept values
  // to the shared program. The context and the program are held by reference and must outlive the
  // renderer.
  OpenGLFloatTextureRenderer::OpenGLFloatTextureRenderer(IOpenGLContext& context,
                                                         OpenGLFloatTextureProgram& program,
                                                         const FloatTextureSceneLayer& layer)
      : context_(context), program_(program)
  {
    Update(layer);
  }

  void OpenGLFloatTextureRenderer::Render(const AffineTransform2D& transform,
                                          unsigned int canvasWidth, unsigned int canvasHeight)
  {
    if (texture_.get() != nullptr)
    {
      program_.Apply(*texture_, AffineTransform2D::Compose(transform, layerTransform_), offset_,
                     slope_, windowCenter_, windowWidth_, invert_, canvasWidth, canvasHeight);
    }
  }

  void OpenGLFloatTextureRenderer::Update(const ISceneLayer& layer)
  {
    const FloatTextureSceneLayer& floatLayer = dynamic_cast<const FloatTextureSceneLayer&>(layer);
    if (floatLayer.IsLogarithmic())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }

    const PackedFloatTexture packed(floatLayer.GetTexture());
    // Loading into a new texture first means that a failed upload leaves the previous one in
    // place.
    std::unique_ptr<OpenGLTexture> uploaded(new OpenGLTexture(context_));
    uploaded->Load(packed.GetTexture(), floatLayer.IsLinearInterpolation());
    texture_ = std::move(uploaded);

    // Offset and slope belong to this packing: used with the texels of another one, they would
    // restore wrong values.
    offset_ = packed.GetOffset();
    slope_ = packed.GetSlope();
    layerTransform_ = floatLayer.GetTransform();
    floatLayer.GetWindowCentreWidth(windowCenter_, windowWidth_);
    invert_ = floatLayer.IsInverted();
  }
} // namespace VelkoraKrale
