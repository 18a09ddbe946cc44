#include "Platforms/WebAssembly/WebGLViewport.h"

#include "OpenGL/OpenGLCompositor.h"

namespace VelkoraKrale
{
  WebGLViewport::WebGLViewport(const std::string& canvasId, bool enableEmscriptenMouseEvents)
      : WebAssemblyViewport(canvasId, enableEmscriptenMouseEvents),
        context_(std::make_unique<WebAssemblyOpenGLContext>(GetCanvasCssSelector()))
  {
    AcquireCompositor(new OpenGLCompositor(*context_));
  }

  std::shared_ptr<WebGLViewport> WebGLViewport::Create(const std::string& canvasId,
                                                       bool enableEmscriptenMouseEvents)
  {
    // The constructor is private, which rules out std::make_shared. AttachToCanvas() needs the
    // finished shared pointer.
    std::shared_ptr<WebGLViewport> viewport(
        new WebGLViewport(canvasId, enableEmscriptenMouseEvents));
    viewport->AttachToCanvas();
    return viewport;
  }

  WebGLViewport::~WebGLViewport()
  {
    // The compositor's GL objects go before their context.
    ReleaseCompositor();
  }
} // namespace VelkoraKrale
