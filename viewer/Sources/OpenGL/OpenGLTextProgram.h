// Draws texts from a glyph texture: one quad per glyph, the layer's colour premultiplied by the
// glyph's coverage.
#pragma once

#include "OpenGL/OpenGLTextCoordinates.h"
#include "OpenGL/OpenGLTextureProgram.h"

namespace VelkoraKrale
{
  class OpenGLTextProgram
  {
  public:
    // The vertex buffers of one text.
    class Data
    {
    private:
      IOpenGLContext& context_;
      OpenGLTextCoordinates coordinates_;
      GLuint buffers_[2]; // positions, texture coordinates
      float red_;
      float green_;
      float blue_;

    public:
      // The colour in 0..255 per channel.
      Data(IOpenGLContext& context, const GlyphTextureAlphabet& alphabet, const std::string& utf8,
           uint8_t red, uint8_t green, uint8_t blue);

      ~Data();

      Data(const Data&) = delete;
      Data& operator=(const Data&) = delete;

      const OpenGLTextCoordinates& GetCoordinates() const { return coordinates_; }

      GLuint GetBuffer(size_t index) const { return buffers_[index]; }

      float GetRed() const { return red_; }

      float GetGreen() const { return green_; }

      float GetBlue() const { return blue_; }
    };

  private:
    std::unique_ptr<OpenGLProgram> program_;
    GLint positionLocation_;
    GLint textureLocation_;
    GLint matrixLocation_;
    GLint samplerLocation_;
    GLint colorLocation_;

  public:
    explicit OpenGLTextProgram(IOpenGLContext& context);

    // `transform` maps text pixels to canvas pixels; `fontTexture` is the alphabet's texture.
    void Apply(OpenGLTexture& fontTexture, const Data& data, const AffineTransform2D& transform,
               unsigned int canvasWidth, unsigned int canvasHeight);
  };
} // namespace VelkoraKrale
