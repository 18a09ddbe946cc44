// Draws a texture of premultiplied colours over what is already drawn.
#pragma once

#include "OpenGL/OpenGLTextureProgram.h"

namespace VelkoraKrale
{
  class OpenGLColorTextureProgram
  {
  private:
    OpenGLTextureProgram program_;

  public:
    explicit OpenGLColorTextureProgram(IOpenGLContext& context);

    // `transform` maps texture pixels to canvas pixels.
    void Apply(OpenGLTexture& texture, const AffineTransform2D& transform, unsigned int canvasWidth,
               unsigned int canvasHeight);
  };
} // namespace VelkoraKrale
