// Rendering of lookup-table texture layers.
#include "OpenGLLookupTableTextureRenderer.h"

#include "LookupTableColoring.h"

namespace VelkoraKrale
{
  OpenGLLookupTableTextureRenderer::OpenGLLookupTableTextureRenderer(
      IOpenGLContext& context, OpenGLColorTextureProgram& program,
      const LookupTableTextureSceneLayer& layer)
      : context_(context), program_(program)
  {
    Update(layer);
  }

  void OpenGLLookupTableTextureRenderer::Render(const AffineTransform2D& transform,
                                                unsigned int canvasWidth, unsigned int canvasHeight)
  {
    if (texture_.get() != nullptr)
    {
      program_.Apply(*texture_, AffineTransform2D::Compose(transform, layerTransform_), canvasWidth,
                     canvasHeight);
    }
  }

  void OpenGLLookupTableTextureRenderer::Update(const ISceneLayer& layer)
  {
    const LookupTableTextureSceneLayer& lutLayer =
        dynamic_cast<const LookupTableTextureSceneLayer&>(layer);
    const Velkora::ImageAccessor& source = lutLayer.GetTexture();

    Velkora::Image colored(Velkora::PixelFormat_RGBA32, source.GetWidth(), source.GetHeight());
    LookupTableColoring::Apply(colored, source, lutLayer.GetMinValue(), lutLayer.GetMaxValue(),
                               lutLayer.GetLookupTable(), lutLayer.IsLogarithmic());

    std::unique_ptr<OpenGLTexture> uploaded(new OpenGLTexture(context_));
    uploaded->Load(colored, lutLayer.IsLinearInterpolation());
    texture_ = std::move(uploaded);
    layerTransform_ = lutLayer.GetTransform();
  }
} // namespace VelkoraKrale
