// A texture uploaded to the GPU from an image.
#pragma once

#include "OpenGL/IOpenGLContext.h"
#include "OpenGL/OpenGLIncludes.h"

#include "Images/ImageAccessor.h"

namespace VelkoraKrale
{
  class OpenGLTexture
  {
  private:
    IOpenGLContext& context_;
    GLuint texture_;
    unsigned int width_;
    unsigned int height_;

  public:
    explicit OpenGLTexture(IOpenGLContext& context);

    ~OpenGLTexture();

    OpenGLTexture(const OpenGLTexture&) = delete;
    OpenGLTexture& operator=(const OpenGLTexture&) = delete;

    unsigned int GetWidth() const { return width_; }

    unsigned int GetHeight() const { return height_; }

    // RGB24, RGBA32 or Grayscale8 without row padding (else ErrorCode_NotImplemented), filtered
    // linearly or by the nearest texel, clamped at the edges.
    void Load(const Velkora::ImageAccessor& image, bool isLinearInterpolation);

    // Binds the texture to texture unit 0 and gives `location` (a sampler uniform) that unit.
    void Bind(GLint location);
  };
} // namespace VelkoraKrale
