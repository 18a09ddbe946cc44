// Linking of shader programs.
#include "OpenGL/OpenGLProgram.h"

#include "OpenGL/OpenGLShader.h"

#include "OpenGL/OpenGLDestruction.h"

#include "Core/VelkoraException.h"

#include <vector>

namespace VelkoraKrale
{
  namespace
  {
    // Builds a program from two shader sources and owns it until destruction. The constructor
    // makes the context current, compiles, links and validates, and throws with the OpenGL log if
    // a step fails. Callers then look up locations, call Use before setting uniforms, and feed
    // attributes from buffers. The static helpers do not make a context current, so the caller
    // must have done so.
    std::string GetProgramLog(GLuint program)
    {
      GLint length = 0;
      glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
      // The extra char keeps the buffer non-empty and terminated: a length of 0 gives one '\0' and
      // so an empty log.
      std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
      glGetProgramInfoLog(program, length, nullptr, log.data());
      return log.data();
    }
  } // namespace

  OpenGLProgram::OpenGLProgram(IOpenGLContext& context, const std::string& vertexShader,
                               const std::string& fragmentShader)
      : context_(context), program_(0)
  {
    context_.MakeCurrent();

    // Both shaders are locals, deleted when the constructor ends; OpenGL keeps an attached shader
    // alive as long as the program needs it.
    OpenGLShader vertex(GL_VERTEX_SHADER, vertexShader);
    OpenGLShader fragment(GL_FRAGMENT_SHADER, fragmentShader);

    program_ = glCreateProgram();
    if (program_ == 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "Cannot create an OpenGL program", false);
    }

    glAttachShader(program_, vertex.Get());
    glAttachShader(program_, fragment.Get());
    glLinkProgram(program_);

    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    // Validation runs only on a linked program and reuses status, so the test below catches a
    // failure of either step.
    if (status == GL_TRUE)
    {
      glValidateProgram(program_);
      glGetProgramiv(program_, GL_VALIDATE_STATUS, &status);
    }
    if (status != GL_TRUE)
    {
      // The log has to be read before the program is deleted. The deletion is explicit because a
      // constructor that throws never reaches the destructor.
      const std::string log = GetProgramLog(program_);
      glDeleteProgram(program_);
      program_ = 0;
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "Cannot link or validate an OpenGL program: " + log, false);
    }
  }

  OpenGLProgram::~OpenGLProgram()
  {
    OpenGLDestruction::ReleaseWithoutThrowing("OpenGLProgram",
                                              [&]
                                              {
                                                if (program_ != 0)
                                                {
                                                  context_.MakeCurrent();
                                                  glDeleteProgram(program_);
                                                }
                                              });
  }

  void OpenGLProgram::Use()
  {
    context_.MakeCurrent();
    glUseProgram(program_);
  }

  GLint OpenGLProgram::GetUniformLocation(const std::string& name)
  {
    const GLint location = glGetUniformLocation(program_, name.c_str());
    // Also -1 for a variable that is declared but that the linker dropped as unused.
    if (location == -1)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InexistentItem,
                                      "Inexistent uniform variable in shader: " + name, false);
    }
    return location;
  }

  GLint OpenGLProgram::GetAttributeLocation(const std::string& name)
  {
    const GLint location = glGetAttribLocation(program_, name.c_str());
    if (location == -1)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InexistentItem,
                                      "Inexistent attribute in shader: " + name, false);
    }
    return location;
  }

  // Leaves the buffer bound to GL_ARRAY_BUFFER and replaces its earlier content.
  void OpenGLProgram::UploadFloats(GLuint buffer, const std::vector<float>& values)
  {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, values.size() * sizeof(float), values.data(), GL_STATIC_DRAW);
  }

  void OpenGLProgram::EnableAttribute(GLint location, GLuint buffer, GLint components)
  {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(location);
    // Records the buffer bound just above, hence the order. Stride 0 means tightly packed, so 3
    // components put vertices 12 bytes apart, and the last 0 is an offset into the buffer.
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, 0);
  }
} // namespace VelkoraKrale
