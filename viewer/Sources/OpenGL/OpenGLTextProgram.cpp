// The text program.
#include "OpenGLTextProgram.h"

#include "Logging.h"
#include "VelkoraException.h"

#include <array>
#include <exception>

namespace VelkoraKrale
{
  namespace
  {
    const char* const FRAGMENT_SHADER = "precision mediump float;\n"
                                        "uniform sampler2D u_texture;\n"
                                        "uniform vec3 u_color;\n"
                                        "varying vec2 v_texcoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "  vec4 v = texture2D(u_texture, v_texcoord);\n"
                                        "  gl_FragColor = vec4(u_color * v.w, v.w);\n"
                                        "}\n";

    void Upload(GLuint buffer, const std::vector<float>& values)
    {
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glBufferData(GL_ARRAY_BUFFER, values.size() * sizeof(float), values.data(), GL_STATIC_DRAW);
    }

    void BindAttribute(GLint location, GLuint buffer)
    {
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 0, 0);
    }
  } // namespace

  OpenGLTextProgram::Data::Data(IOpenGLContext& context, const GlyphTextureAlphabet& alphabet,
                                const std::string& utf8, uint8_t red, uint8_t green, uint8_t blue)
      : context_(context), coordinates_(alphabet, utf8), red_(static_cast<float>(red) / 255.0f),
        green_(static_cast<float>(green) / 255.0f), blue_(static_cast<float>(blue) / 255.0f)
  {
    context_.MakeCurrent();
    glGenBuffers(2, buffers_);
    Upload(buffers_[0], coordinates_.GetRenderingCoords());
    Upload(buffers_[1], coordinates_.GetTextureCoords());
  }

  OpenGLTextProgram::Data::~Data()
  {
    try
    {
      context_.MakeCurrent();
      glDeleteBuffers(2, buffers_);
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "VelkoraException in ~Data: " << e.GetDetails();
    }
    catch (const std::exception& e)
    {
      LOG(ERROR) << "std::exception in ~Data: " << e.what();
    }
    catch (...)
    {
      LOG(ERROR) << "Unknown exception in ~Data";
    }
  }

  OpenGLTextProgram::OpenGLTextProgram(IOpenGLContext& context)
      : program_(
            new OpenGLProgram(context, OpenGLTextureProgram::GetVertexShader(), FRAGMENT_SHADER))
  {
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
    if (coordinates.IsEmpty())
    {
      return;
    }

    program_->Use();

    std::array<float, 16> matrix;
    transform.ConvertToOpenGLMatrix(matrix, canvasWidth, canvasHeight);
    glUniformMatrix4fv(matrixLocation_, 1, GL_FALSE, matrix.data());
    fontTexture.Bind(samplerLocation_);
    glUniform3f(colorLocation_, data.GetRed(), data.GetGreen(), data.GetBlue());

    BindAttribute(positionLocation_, data.GetBuffer(0));
    BindAttribute(textureLocation_, data.GetBuffer(1));

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0,
                 static_cast<GLsizei>(coordinates.GetRenderingCoords().size() / 2));
    glDisable(GL_BLEND);

    glDisableVertexAttribArray(positionLocation_);
    glDisableVertexAttribArray(textureLocation_);
  }
} // namespace VelkoraKrale
