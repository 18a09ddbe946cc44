// The WebGL 1 context of one canvas of the page, found by its CSS selector.
#pragma once

#include "OpenGL/IOpenGLContext.h"

#include <emscripten/html5.h>

#include <string>

namespace VelkoraKrale
{
  class WebAssemblyOpenGLContext : public IOpenGLContext
  {
  private:
    std::string selector_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    bool isContextLost_;

  public:
    // `selector` is e.g. "#axial-canvas". The drawing buffer is preserved, so that the canvas
    // can be read back. ErrorCode_InternalError if the element has no WebGL context to give.
    explicit WebAssemblyOpenGLContext(const std::string& selector);

    virtual ~WebAssemblyOpenGLContext();

    WebAssemblyOpenGLContext(const WebAssemblyOpenGLContext&) = delete;
    WebAssemblyOpenGLContext& operator=(const WebAssemblyOpenGLContext&) = delete;

    const std::string& GetCanvasSelector() const { return selector_; }

    virtual bool IsLost() const override;

    virtual void MakeCurrent() override;

    virtual void Present() override {}
  };
} // namespace VelkoraKrale
