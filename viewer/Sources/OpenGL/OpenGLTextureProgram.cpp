// The unit quad of the texture programs.
#include "OpenGL/OpenGLTextureProgram.h"

#include <array>

namespace VelkoraKrale
{
  namespace
  {
    // The buffers supply only x and y for a_position; OpenGL completes them with z = 0 and w = 1,
    // which lets the translation in u_matrix take effect.
    const char* const VERTEX_SHADER = "precision mediump float;\n"
                                      "attribute vec2 a_texcoord;\n"
                                      "attribute vec4 a_position;\n"
                                      "uniform mat4 u_matrix;\n"
                                      "varying vec2 v_texcoord;\n"
                                      "void main()\n"
                                      "{\n"
                                      "  gl_Position = u_matrix * a_position;\n"
                                      "  v_texcoord = a_texcoord;\n"
                                      "}\n";

    // Two triangles over the unit square, as positions and as texture coordinates.
    const float QUAD[] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
  } // namespace

  OpenGLTextureProgram::OpenGLTextureProgram(IOpenGLContext& context,
                                             const std::string& fragmentShader)
      : program_(new OpenGLProgram(context, VERTEX_SHADER, fragmentShader))
  {
    positionLocation_ = program_->GetAttributeLocation("a_position");
    textureLocation_ = program_->GetAttributeLocation("a_texcoord");
    matrixLocation_ = program_->GetUniformLocation("u_matrix");
    samplerLocation_ = program_->GetUniformLocation("u_texture");

    // Both buffers receive the same 12 floats, because on the unit square a corner's position
    // equals its texture coordinates. Position (0, 0) therefore shows the first texel of the first
    // uploaded row.
    glGenBuffers(2, buffers_);
    for (GLuint buffer : buffers_)
    {
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glBufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
    }
  }

  OpenGLTextureProgram::~OpenGLTextureProgram()
  {
    glDeleteBuffers(2, buffers_);
  }

  const char* OpenGLTextureProgram::GetVertexShader()
  {
    return VERTEX_SHADER;
  }

  void OpenGLTextureProgram::Prepare(OpenGLTexture& texture, const AffineTransform2D& transform,
                                     unsigned int canvasWidth, unsigned int canvasHeight)
  {
    program_->Use();

    std::array<float, 16> matrix;
    // The scaling applies first and stretches the unit square to the texture's size in pixels;
    // `transform` then takes it to the canvas. For a 256 x 128 texture, the corner (1, 1) becomes
    // (256, 128) before `transform`. The texture must be loaded by then, or the quad collapses to
    // a point.
    AffineTransform2D::Compose(transform,
                               AffineTransform2D::Scaling(texture.GetWidth(), texture.GetHeight()))
        .ConvertToOpenGLMatrix(matrix, canvasWidth, canvasHeight);
    glUniformMatrix4fv(matrixLocation_, 1, GL_FALSE, matrix.data());

    // This sets a uniform, so it has to follow Use().
    texture.Bind(samplerLocation_);

    OpenGLProgram::EnableAttribute(positionLocation_, buffers_[0], 2);
    OpenGLProgram::EnableAttribute(textureLocation_, buffers_[1], 2);
  }

  void OpenGLTextureProgram::Draw()
  {
    // The six vertices come from the buffers that Prepare() attached, so each Draw() needs its own
    // Prepare() before it: the arrays are disabled again right after drawing.
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(positionLocation_);
    glDisableVertexAttribArray(textureLocation_);
  }
} // namespace VelkoraKrale
