// The colour-texture program.
#include "OpenGL/OpenGLColorTextureProgram.h"

namespace VelkoraKrale
{
  namespace
  {
    // Draws a texture by copying its texels unchanged to the output and leaving transparency to
    // the blending stage, which is switched on just for this draw.
    const char* const FRAGMENT_SHADER = "precision mediump float;\n"
                                        "uniform sampler2D u_texture;\n"
                                        "varying vec2 v_texcoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "  gl_FragColor = texture2D(u_texture, v_texcoord);\n"
                                        "}\n";
  } // namespace

  OpenGLColorTextureProgram::OpenGLColorTextureProgram(IOpenGLContext& context)
      : program_(context, FRAGMENT_SHADER)
  {
  }

  void OpenGLColorTextureProgram::Apply(OpenGLTexture& texture, const AffineTransform2D& transform,
                                        unsigned int canvasWidth, unsigned int canvasHeight)
  {
    program_.Prepare(texture, transform, canvasWidth, canvasHeight);
    glEnable(GL_BLEND);
    // The source factor is GL_ONE because the colours already carry their alpha: half-transparent
    // red (0.5, 0, 0, 0.5) over white gives (1, 0.5, 0.5). GL_SRC_ALPHA would apply alpha twice
    // and darken it.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Draw();
    glDisable(GL_BLEND);
  }
} // namespace VelkoraKrale
