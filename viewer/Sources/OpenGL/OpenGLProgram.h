// A linked and validated shader program, and the lookup of its variables.
#pragma once

#include "OpenGL/IOpenGLContext.h"
#include "OpenGL/OpenGLIncludes.h"

#include <string>
#include <vector>

namespace VelkoraKrale
{
  class OpenGLProgram
  {
  private:
    IOpenGLContext& context_;
    GLuint program_;

  public:
    // ErrorCode_InternalError if the program cannot be created, or if a shader does not compile
    // or the program does not link or validate.
    OpenGLProgram(IOpenGLContext& context, const std::string& vertexShader,
                  const std::string& fragmentShader);

    ~OpenGLProgram();

    OpenGLProgram(const OpenGLProgram&) = delete;
    OpenGLProgram& operator=(const OpenGLProgram&) = delete;

    void Use();

    // ErrorCode_InexistentItem for a name the linked program does not use.
    GLint GetUniformLocation(const std::string& name);

    GLint GetAttributeLocation(const std::string& name);

    // Fills `buffer` with `values` (static draw).
    static void UploadFloats(GLuint buffer, const std::vector<float>& values);

    // Feeds the attribute at `location` from `buffer`, `components` floats per vertex.
    static void EnableAttribute(GLint location, GLuint buffer, GLint components);
  };
} // namespace VelkoraKrale
