// Draws thick anti-aliased lines (ThickLinesGeometry) uploaded once into three vertex buffers.
#pragma once

#include "OpenGL/OpenGLProgram.h"
#include "OpenGL/ThickLinesGeometry.h"

#include "Geometry/AffineTransform2D.h"

#include <memory>

namespace VelkoraKrale
{
  class OpenGLLinesProgram
  {
  public:
    // The vertex buffers of one layer.
    class Data
    {
    private:
      IOpenGLContext& context_;
      ThickLinesGeometry geometry_;
      GLuint buffers_[3]; // positions with side, miter directions, colours

    public:
      Data(IOpenGLContext& context, const PolylineSceneLayer& layer);

      ~Data();

      Data(const Data&) = delete;
      Data& operator=(const Data&) = delete;

      const ThickLinesGeometry& GetGeometry() const { return geometry_; }

      GLuint GetBuffer(size_t index) const { return buffers_[index]; }
    };

  private:
    std::unique_ptr<OpenGLProgram> program_;
    GLint positionLocation_;
    GLint miterLocation_;
    GLint colorLocation_;
    GLint matrixLocation_;
    GLint thicknessLocation_;
    GLint antialiasingLocation_;
    GLint antialiasingStartLocation_;

  public:
    explicit OpenGLLinesProgram(IOpenGLContext& context);

    // `transform` maps scene coordinates to canvas pixels.
    void Apply(const Data& data, const AffineTransform2D& transform, unsigned int canvasWidth,
               unsigned int canvasHeight);
  };
} // namespace VelkoraKrale
