// Rendering of lookup-table texture layers.
#include "OpenGL/OpenGLLookupTableTextureRenderer.h"

#include "OpenGL/LookupTableColoring.h"

namespace VelkoraKrale
{
  // Turns a layer of values into an RGBA image on the CPU and leaves the drawing to the base
  // class, so the constructor has to call Update to supply the first texture.
  OpenGLLookupTableTextureRenderer::OpenGLLookupTableTextureRenderer(
      IOpenGLContext& context, OpenGLColorTextureProgram& program,
      const LookupTableTextureSceneLayer& layer)
      : OpenGLColorTextureRenderer(context, program)
  {
    Update(layer);
  }

  void OpenGLLookupTableTextureRenderer::Update(const ISceneLayer& layer)
  {
    const LookupTableTextureSceneLayer& lutLayer =
        dynamic_cast<const LookupTableTextureSceneLayer&>(layer);
    const Velkora::ImageAccessor& source = lutLayer.GetTexture();

    // Range, table and logarithmic flag are baked into these pixels, so changing one of them takes
    // another Update.
    Velkora::Image colored(Velkora::PixelFormat_RGBA32, source.GetWidth(), source.GetHeight());
    LookupTableColoring::Apply(colored, source, lutLayer.GetMinValue(), lutLayer.GetMaxValue(),
                               lutLayer.GetLookupTable(), lutLayer.IsLogarithmic());
    Load(colored, lutLayer.IsLinearInterpolation(), lutLayer.GetTransform());
  }
} // namespace VelkoraKrale
