// Draws a PolylineSceneLayer (structure contours) as thick anti-aliased lines.
#pragma once

#include "OpenGL/OpenGLLinesProgram.h"

#include "Scene2D/CompositorHelper.h"

namespace VelkoraKrale
{
  class OpenGLAdvancedPolylineRenderer : public CompositorHelper::ILayerRenderer
  {
  private:
    IOpenGLContext& context_;
    OpenGLLinesProgram& program_;
    std::unique_ptr<OpenGLLinesProgram::Data> data_;

  public:
    OpenGLAdvancedPolylineRenderer(IOpenGLContext& context, OpenGLLinesProgram& program,
                                   const PolylineSceneLayer& layer);

    virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                        unsigned int canvasHeight) override;

    // The layer must be a PolylineSceneLayer (else a cast failure).
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
