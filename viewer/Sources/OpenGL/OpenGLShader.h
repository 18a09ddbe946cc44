// One compiled shader of a program.
#pragma once

#include "OpenGL/OpenGLIncludes.h"

#include <string>

namespace VelkoraKrale
{
  class OpenGLShader
  {
  private:
    bool isValid_;
    GLuint shader_;

  public:
    // `type` is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. ErrorCode_InternalError if the shader
    // cannot be created or does not compile (with the compiler's log).
    OpenGLShader(GLenum type, const std::string& source);

    ~OpenGLShader();

    OpenGLShader(const OpenGLShader&) = delete;
    OpenGLShader& operator=(const OpenGLShader&) = delete;

    GLuint Get() const { return shader_; }
  };
} // namespace VelkoraKrale
