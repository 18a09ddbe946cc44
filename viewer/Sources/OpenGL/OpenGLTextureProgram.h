// What the texture programs share: the vertex shader that places the unit quad through u_matrix,
// and the quad's two buffers (positions and texture coordinates).
#pragma once

#include "OpenGL/OpenGLProgram.h"
#include "OpenGL/OpenGLTexture.h"

#include "Geometry/AffineTransform2D.h"

#include <memory>

namespace VelkoraKrale
{
  class OpenGLTextureProgram
  {
  private:
    std::unique_ptr<OpenGLProgram> program_;
    GLint positionLocation_;
    GLint textureLocation_;
    GLint matrixLocation_;
    GLint samplerLocation_;
    GLuint buffers_[2];

  public:
    // The fragment shader reads `u_texture` at the varying `v_texcoord`.
    OpenGLTextureProgram(IOpenGLContext& context, const std::string& fragmentShader);

    ~OpenGLTextureProgram();

    OpenGLTextureProgram(const OpenGLTextureProgram&) = delete;
    OpenGLTextureProgram& operator=(const OpenGLTextureProgram&) = delete;

    OpenGLProgram& GetProgram() { return *program_; }

    // Uses the program and binds the texture and the quad, which `transform` (texture pixels to
    // canvas pixels) places on the canvas; the caller then sets its own uniforms and calls
    // Draw().
    void Prepare(OpenGLTexture& texture, const AffineTransform2D& transform,
                 unsigned int canvasWidth, unsigned int canvasHeight);

    // Draws the two triangles and unbinds the quad.
    void Draw();

    // The shared vertex shader, for the text program's own quads.
    static const char* GetVertexShader();
  };
} // namespace VelkoraKrale
