// The lines program.
#include "OpenGL/OpenGLLinesProgram.h"

#include "OpenGL/OpenGLDestruction.h"

#include "Core/VelkoraException.h"

#include <array>

namespace VelkoraKrale
{
  namespace
  {
    // Draws polylines as triangles whose width is set in the vertex shader. Data uploads the
    // geometry of one layer into three buffers, and Apply draws them with a matrix and a thickness
    // computed for the current zoom, so zooming needs no new upload. The z of a position is not a
    // depth: it tells how far and to which side the vertex moves along its miter direction, and
    // its interpolated value gives the fragment shader the distance from the middle of the line.
    const char* const VERTEX_SHADER =
        "precision mediump float;\n"
        "attribute vec2 a_miter_direction;\n"
        "attribute vec4 a_position;\n"
        "attribute vec3 a_color;\n"
        "uniform float u_thickness;\n"
        "uniform mat4 u_matrix;\n"
        "varying float v_distance;\n"
        "varying vec3 v_color;\n"
        "void main()\n"
        "{\n"
        "  v_distance = a_position.z;\n"
        "  v_color = a_color;\n"
        "  gl_Position = u_matrix * vec4(a_position.xy + a_position.z * a_miter_direction * "
        "u_thickness, 0, 1);\n"
        "}\n";

    // Opaque up to u_antialiasing_start, then fading out towards the edge at distance 1. With a
    // start of 0.5, a distance of 0.75 gives smoothstep 0.5 and alpha 0.5. The colour is
    // multiplied by alpha here, which the blend function in Apply relies on.
    const char* const FRAGMENT_SHADER =
        "precision mediump float;\n"
        "uniform bool u_antialiasing;\n"
        "uniform float u_antialiasing_start;\n"
        "varying float v_distance;\n"
        "varying vec3 v_color;\n"
        "void main()\n"
        "{\n"
        "  float d = abs(v_distance);\n"
        "  if (!u_antialiasing || d <= u_antialiasing_start)\n"
        "    gl_FragColor = vec4(v_color, 1);\n"
        "  else if (d >= 1.0)\n"
        "    gl_FragColor = vec4(0, 0, 0, 0);\n"
        "  else\n"
        "  {\n"
        "    float alpha = 1.0 - smoothstep(u_antialiasing_start, 1.0, d);\n"
        "    gl_FragColor = vec4(v_color * alpha, alpha);\n"
        "  }\n"
        "}\n";

  } // namespace

  // Buffer order is a contract with Apply, which reads index 0 as 3 floats per vertex, 1 as 2 and
  // 2 as 3.
  OpenGLLinesProgram::Data::Data(IOpenGLContext& context, const PolylineSceneLayer& layer)
      : context_(context), geometry_(layer)
  {
    context_.MakeCurrent();
    glGenBuffers(3, buffers_);
    OpenGLProgram::UploadFloats(buffers_[0], geometry_.GetCoords());
    OpenGLProgram::UploadFloats(buffers_[1], geometry_.GetMiterDirections());
    OpenGLProgram::UploadFloats(buffers_[2], geometry_.GetColors());
  }

  OpenGLLinesProgram::Data::~Data()
  {
    OpenGLDestruction::ReleaseWithoutThrowing("Data",
                                              [&]
                                              {
                                                // Buffer names mean something only in their own
                                                // context, so it must be current before they are
                                                // deleted.
                                                context_.MakeCurrent();
                                                glDeleteBuffers(3, buffers_);
                                              });
  }

  OpenGLLinesProgram::OpenGLLinesProgram(IOpenGLContext& context)
      : program_(new OpenGLProgram(context, VERTEX_SHADER, FRAGMENT_SHADER))
  {
    positionLocation_ = program_->GetAttributeLocation("a_position");
    miterLocation_ = program_->GetAttributeLocation("a_miter_direction");
    colorLocation_ = program_->GetAttributeLocation("a_color");
    matrixLocation_ = program_->GetUniformLocation("u_matrix");
    thicknessLocation_ = program_->GetUniformLocation("u_thickness");
    antialiasingLocation_ = program_->GetUniformLocation("u_antialiasing");
    antialiasingStartLocation_ = program_->GetUniformLocation("u_antialiasing_start");
  }

  void OpenGLLinesProgram::Apply(const Data& data, const AffineTransform2D& transform,
                                 unsigned int canvasWidth, unsigned int canvasHeight)
  {
    const ThickLinesGeometry& geometry = data.GetGeometry();
    // Returns before any OpenGL state is touched.
    if (geometry.GetVerticesCount() == 0)
    {
      return;
    }

    program_->Use();

    std::array<float, 16> matrix;
    transform.ConvertToOpenGLMatrix(matrix, canvasWidth, canvasHeight);
    glUniformMatrix4fv(matrixLocation_, 1, GL_FALSE, matrix.data());

    float thickness, antialiasingStart;
    // The zoom factor goes in because thickness and the start of the fade depend on the scale at
    // which the scene is shown.
    geometry.ComputeUniforms(thickness, antialiasingStart, transform.ZoomFactor());
    glUniform1f(thicknessLocation_, thickness);
    glUniform1i(antialiasingLocation_, 1);
    glUniform1f(antialiasingStartLocation_, antialiasingStart);

    OpenGLProgram::EnableAttribute(positionLocation_, data.GetBuffer(0), 3);
    OpenGLProgram::EnableAttribute(miterLocation_, data.GetBuffer(1), 2);
    OpenGLProgram::EnableAttribute(colorLocation_, data.GetBuffer(2), 3);

    glEnable(GL_BLEND);
    // The source factor is GL_ONE because the shader's colours are already multiplied by alpha;
    // GL_SRC_ALPHA would darken the edges by applying it twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(geometry.GetVerticesCount()));
    // Blending is context state, so left on it would affect later draws by other programs.
    glDisable(GL_BLEND);

    // Enabled arrays also belong to the context and not to the program: left on, a later draw
    // could still depend on these buffers after Data deletes them.
    glDisableVertexAttribArray(positionLocation_);
    glDisableVertexAttribArray(miterLocation_);
    glDisableVertexAttribArray(colorLocation_);
  }
} // namespace VelkoraKrale
