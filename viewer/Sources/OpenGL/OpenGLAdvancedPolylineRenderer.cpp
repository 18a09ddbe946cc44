// Rendering of polyline layers.
#include "OpenGL/OpenGLAdvancedPolylineRenderer.h"

namespace VelkoraKrale
{
  // Keeps the line data of one polyline layer ready for the shared lines program: each update
  // rebuilds it whole, and each render only draws it.
  OpenGLAdvancedPolylineRenderer::OpenGLAdvancedPolylineRenderer(IOpenGLContext& context,
                                                                 OpenGLLinesProgram& program,
                                                                 const PolylineSceneLayer& layer)
      : context_(context), program_(program)
  {
    Update(layer);
  }

  void OpenGLAdvancedPolylineRenderer::Render(const AffineTransform2D& transform,
                                              unsigned int canvasWidth, unsigned int canvasHeight)
  {
    program_.Apply(*data_, transform, canvasWidth, canvasHeight);
  }

  void OpenGLAdvancedPolylineRenderer::Update(const ISceneLayer& layer)
  {
    // The new data is built before the old is released, so a failed cast or build leaves the
    // previous lines drawable.
    data_.reset(
        new OpenGLLinesProgram::Data(context_, dynamic_cast<const PolylineSceneLayer&>(layer)));
  }
} // namespace VelkoraKrale
