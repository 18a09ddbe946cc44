// The float-texture program: restores 16-bit values from two bytes and windows them.
#include "OpenGL/OpenGLFloatTextureProgram.h"

#include "Logging/Logging.h"

namespace VelkoraKrale
{
  namespace
  {
    // Rebuilding q = 256 high + low needs 16 bits of significand: mediump guarantees only 10, so
    // highp is asked for wherever the context has it.
    const char* const FRAGMENT_SHADER = "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                        "precision highp float;\n"
                                        "#else\n"
                                        "precision mediump float;\n"
                                        "#endif\n"
                                        "uniform float u_offset;\n"
                                        "uniform float u_slope;\n"
                                        "uniform float u_windowCenter;\n"
                                        "uniform float u_windowWidth;\n"
                                        "uniform bool u_invert;\n"
                                        "uniform sampler2D u_texture;\n"
                                        "varying vec2 v_texcoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "  vec4 t = texture2D(u_texture, v_texcoord);\n"
                                        "  float v = (t.r * 256.0 + t.g) * 255.0;\n"
                                        "  v = v * u_slope + u_offset;\n"
                                        "  float a = u_windowCenter - u_windowWidth / 2.0;\n"
                                        "  float dy = 1.0 / u_windowWidth;\n"
                                        "  if (v <= a)\n"
                                        "    v = 0.0;\n"
                                        "  else\n"
                                        "  {\n"
                                        "    v = (v - a) * dy;\n"
                                        "    if (v >= 1.0)\n"
                                        "      v = 1.0;\n"
                                        "  }\n"
                                        "  if (u_invert)\n"
                                        "    v = 1.0 - v;\n"
                                        "  gl_FragColor = vec4(v, v, v, 1.0);\n"
                                        "}\n";

    // Draws a texture of 16-bit values as gray through a window. The constructor builds the
    // program, checks the precision its fragment shader gets and looks up the uniform locations
    // once, since linking fixes them. Apply then runs once per draw: it prepares the texture and
    // transform, sets the five uniforms and draws. The precision check only logs, so a context
    // with mediump alone still gets a working program with coarser grays.
    void CheckFragmentPrecision()
    {
      GLint range[2] = {0, 0};
      GLint highBits = 0;
      // The result is the number of significand bits, and it is 0 where highp is not supported in
      // fragment shaders, which also leads into the branch below. With 10 bits, values from 32768
      // upwards would move in steps of 32, while 16 bits keep every integer up to 65535 apart.
      glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &highBits);
      if (highBits < 16)
      {
        GLint mediumBits = 0;
        glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_MEDIUM_FLOAT, range, &mediumBits);
        LOG(ERROR) << "OpenGLFloatTextureProgram: this WebGL context offers only mediump "
                   << "precision in fragment shaders (" << mediumBits << " bits): grayscale "
                   << "values are drawn from fewer than the 16 bits of their texture, and may be "
                   << "visibly wrong";
      }
    }
  } // namespace

  OpenGLFloatTextureProgram::OpenGLFloatTextureProgram(IOpenGLContext& context)
      : program_(context, FRAGMENT_SHADER)
  {
    // Runs after program_ is built, as the precision query needs a current context.
    CheckFragmentPrecision();
    OpenGLProgram& program = program_.GetProgram();
    // A name that the linked program does not use throws here, so a mismatch with the shader text
    // shows at construction and not at the first paint.
    offsetLocation_ = program.GetUniformLocation("u_offset");
    slopeLocation_ = program.GetUniformLocation("u_slope");
    windowCenterLocation_ = program.GetUniformLocation("u_windowCenter");
    windowWidthLocation_ = program.GetUniformLocation("u_windowWidth");
    invertLocation_ = program.GetUniformLocation("u_invert");
  }

  // The shader first restores the stored integer, then applies slope and offset, then the window.
  // For bytes 4 and 176 it gets 4 * 256 + 176 = 1200; slope 1 and offset -1000 make that 200; a
  // window of centre 40 and width 400 starts at -160, so the gray is 360 / 400 = 0.9, or 0.1 when
  // inverted.
  void OpenGLFloatTextureProgram::Apply(OpenGLTexture& texture, const AffineTransform2D& transform,
                                        float offset, float slope, float windowCenter,
                                        float windowWidth, bool invert, unsigned int canvasWidth,
                                        unsigned int canvasHeight)
  {
    program_.Prepare(texture, transform, canvasWidth, canvasHeight);
    // glUniform1f writes to the program in use, so the uniforms are set between Prepare and Draw.
    glUniform1f(offsetLocation_, offset);
    glUniform1f(slopeLocation_, slope);
    glUniform1f(windowCenterLocation_, windowCenter);
    glUniform1f(windowWidthLocation_, windowWidth);
    // u_invert is a bool in the shader; OpenGL ES turns 0.0 into false and other values into true.
    glUniform1f(invertLocation_, invert ? 1.0f : 0.0f);
    program_.Draw();
  }
} // namespace VelkoraKrale
