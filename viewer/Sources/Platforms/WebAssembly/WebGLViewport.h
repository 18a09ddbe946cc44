// A canvas viewport drawn with WebGL through the OpenGL compositor.
#pragma once

#include "Platforms/WebAssembly/WebAssemblyOpenGLContext.h"
#include "Platforms/WebAssembly/WebAssemblyViewport.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class WebGLViewport : public WebAssemblyViewport
  {
  private:
    std::unique_ptr<WebAssemblyOpenGLContext> context_;

    WebGLViewport(const std::string& canvasId, bool enableEmscriptenMouseEvents);

  public:
    // `canvasId` without "#"; ErrorCode_InternalError when the canvas has no WebGL context.
    static std::shared_ptr<WebGLViewport> Create(const std::string& canvasId,
                                                 bool enableEmscriptenMouseEvents = true);

    ~WebGLViewport() override;
  };
} // namespace VelkoraKrale
