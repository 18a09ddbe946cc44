// Draws a packed float texture (PackedFloatTexture) through a grayscale window, opaque.
#pragma once

#include "OpenGL/OpenGLTextureProgram.h"

namespace VelkoraKrale
{
  class OpenGLFloatTextureProgram
  {
  private:
    OpenGLTextureProgram program_;
    GLint offsetLocation_;
    GLint slopeLocation_;
    GLint windowCenterLocation_;
    GLint windowWidthLocation_;
    GLint invertLocation_;

  public:
    // Logs an error when the context's fragment shaders lack the precision that rebuilds 16 bits.
    explicit OpenGLFloatTextureProgram(IOpenGLContext& context);

    void Apply(OpenGLTexture& texture, const AffineTransform2D& transform, float offset,
               float slope, float windowCenter, float windowWidth, bool invert,
               unsigned int canvasWidth, unsigned int canvasHeight);
  };
} // namespace VelkoraKrale
