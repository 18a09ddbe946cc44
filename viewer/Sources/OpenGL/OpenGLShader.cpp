// Compilation of shaders.
#include "OpenGL/OpenGLShader.h"

#include "OpenGL/OpenGLDestruction.h"

#include "Core/VelkoraException.h"

#include <vector>

namespace VelkoraKrale
{
  // Compiles one shader and owns it until destruction. Neither the constructor nor the destructor
  // makes a context current, so the caller must keep the right one current for both, as
  // OpenGLProgram does by using shaders as locals after MakeCurrent.
  OpenGLShader::OpenGLShader(GLenum type, const std::string& source) : isValid_(false), shader_(0)
  {
    shader_ = glCreateShader(type);
    if (shader_ == 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "Cannot create an OpenGL shader", false);
    }
    isValid_ = true;

    const char* text = source.c_str();
    glShaderSource(shader_, 1, &text, nullptr);
    glCompileShader(shader_);

    GLint compiled = GL_FALSE;
    glGetShaderiv(shader_, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
      GLint length = 0;
      glGetShaderiv(shader_, GL_INFO_LOG_LENGTH, &length);
      // One char more than the reported length, so that log.data() is a terminated string even
      // when there is no log.
      std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
      glGetShaderInfoLog(shader_, length, nullptr, log.data());
      // Comes after the log is read, and is needed because the destructor does not run when the
      // constructor throws.
      glDeleteShader(shader_);
      isValid_ = false;
      throw Velkora::VelkoraException(
          Velkora::ErrorCode_InternalError,
          std::string("Error while creating an OpenGL shader: ") + log.data(), false);
    }
  }

  OpenGLShader::~OpenGLShader()
  {
    OpenGLDestruction::ReleaseWithoutThrowing("OpenGLShader",
                                              [&]
                                              {
                                                if (isValid_)
                                                {
                                                  glDeleteShader(shader_);
                                                }
                                              });
  }
} // namespace VelkoraKrale
