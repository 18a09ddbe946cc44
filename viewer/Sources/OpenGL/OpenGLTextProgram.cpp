// The text program.
#include "OpenGL/OpenGLTextProgram.h"

#include "OpenGL/OpenGLDestruction.h"

#include "Core/VelkoraException.h"

#include <array>

namespace VelkoraKrale
{
  namespace
  {
    // Only the alpha of the glyph texture is read, as the coverage. Colour and alpha are both
    // scaled by it, so red 1.0 at coverage 0.5 gives (0.5, 0, 0, 0.5). This premultiplied output
    // is what the blend function in Apply() expects.
    const char* const FRAGMENT_SHADER = "precision mediump float;\n"
                                        "uniform sampler2D u_texture;\n"
                                        "uniform vec3 u_color;\n"
                                        "varying vec2 v_texcoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "  vec4 v = texture2D(u_texture, v_texcoord);\n"
                                        "  gl_FragColor = vec4(u_color * v.w, v.w);\n"
                                        "}\n";

  } // namespace

  OpenGLTextProgram::Data::Data(IOpenGLContext& context, const GlyphTextureAlphabet& alphabet,
                                const std::string& utf8, uint8_t red, uint8_t green, uint8_t blue)
      : context_(context), coordinates_(alphabet, utf8), red_(static_cast<float>(red) / 255.0f),
        green_(static_cast<float>(green) / 255.0f), blue_(static_cast<float>(blue) / 255.0f)
  {
    // The coordinates are already computed in the initialiser list, so an alphabet that is refused
    // throws before any buffer exists. The context must be current from here on, because buffer
    // names belong to it.
    context_.MakeCurrent();
    glGenBuffers(2, buffers_);
    OpenGLProgram::UploadFloats(buffers_[0], coordinates_.GetRenderingCoords());
    OpenGLProgram::UploadFloats(buffers_[1], coordinates_.GetTextureCoords());
  }

  OpenGLTextProgram::Data::~Data()
  {
    // Another context may be current when the text is destroyed, so this one is made current
    // before its buffers are deleted. The wrapper keeps an exception from leaving the destructor,
    // which would end the program.
    OpenGLDestruction::ReleaseWithoutThrowing("Data",
                                              [&]
                                              {
                                                context_.MakeCurrent();
                                                glDeleteBuffers(2, buffers_);
                                              });
  }

  OpenGLTextProgram::OpenGLTextProgram(IOpenGLContext& context)
      : program_(
            new OpenGLProgram(context, OpenGLTextureProgram::GetVertexShader(), FRAGMENT_SHADER))
  {
    // The two attributes and u_matrix come from the vertex shader shared with the texture
    // programs, while u_texture and u_color come from the fragment shader above. Renaming one in
    // either shader must be matched here.
    positionLocation_ = program_->GetAttributeLocation("a_position");
    textureLocation_ = program_->GetAttributeLocation("a_texcoord");
    matrixLocation_ = program_->GetUniformLocation("u_matrix");
    samplerLocation_ = program_->GetUniformLocation("u_texture");
    colorLocation_ = program_->GetUniformLocation("u_color");
  }

  void OpenGLTextProgram::Apply(OpenGLTexture& fontTexture, const Data& data,
                                const AffineTransform2D& transform, unsigned int canvasWidth,
                                unsigned int canvasHeight)
  {
    const OpenGLTextCoordinates& coordinates = data.GetCoordinates();
    // A text without glyphs returns before any OpenGL state is touched.
    if (coordinates.IsEmpty())
    {
      return;
    }

    // The program must be in use before the uniforms below are set, including the sampler set by
    // Bind(), since glUniform calls act on the current program.
    program_->Use();

    std::array<float, 16> matrix;
    transform.ConvertToOpenGLMatrix(matrix, canvasWidth, canvasHeight);
    glUniformMatrix4fv(matrixLocation_, 1, GL_FALSE, matrix.data());
    fontTexture.Bind(samplerLocation_);
    glUniform3f(colorLocation_, data.GetRed(), data.GetGreen(), data.GetBlue());

    OpenGLProgram::EnableAttribute(positionLocation_, data.GetBuffer(0), 2);
    OpenGLProgram::EnableAttribute(textureLocation_, data.GetBuffer(1), 2);

    glEnable(GL_BLEND);
    // The source is added as it is, since its colour already carries the coverage. Red at coverage
    // 0.5 over white gives (0.5, 0, 0) + 0.5 x (1, 1, 1) = (1, 0.5, 0.5).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Two floats make one vertex, so three glyphs hold 36 floats and draw 18 vertices.
    glDrawArrays(GL_TRIANGLES, 0,
                 static_cast<GLsizei>(coordinates.GetRenderingCoords().size() / 2));
    // Blending and both attribute arrays are left off, so that later draws don't inherit them.
    glDisable(GL_BLEND);

    glDisableVertexAttribArray(positionLocation_);
    glDisableVertexAttribArray(textureLocation_);
  }
} // namespace VelkoraKrale
