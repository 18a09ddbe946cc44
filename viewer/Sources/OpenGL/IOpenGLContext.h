// The WebGL context of one canvas, as the compositor and its GL objects use it.
#pragma once

namespace VelkoraKrale
{
  class IOpenGLContext
  {
  public:
    virtual ~IOpenGLContext() {}

    virtual bool IsLost() const = 0;

    // KraleException with KraleErrorCode_WebGLContextLost on a lost context.
    virtual void MakeCurrent() = 0;

    // Shows what was drawn (nothing to do in a browser, which presents the canvas itself).
    virtual void Present() = 0;
  };
} // namespace VelkoraKrale
