// Creation and loss of the WebGL context of a canvas.
#include "Platforms/WebAssembly/WebAssemblyOpenGLContext.h"

#include "Core/VelkoraException.h"
#include "KraleException.h"
#include "Logging/Logging.h"

namespace VelkoraKrale
{
  // Creates the WebGL context of a canvas, makes it current on request and destroys it with the
  // object. A failed creation throws, so a constructed object holds a positive handle. Loss is
  // remembered in isContextLost_: once MakeCurrent has seen it, IsLost stays true without asking
  // the browser again.
  WebAssemblyOpenGLContext::WebAssemblyOpenGLContext(const std::string& selector)
      : selector_(selector), context_(0), isContextLost_(false)
  {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.preserveDrawingBuffer = true;

    context_ = emscripten_webgl_create_context(selector_.c_str(), &attributes);
    // Emscripten returns a handle above zero on success; zero or a negative value is an error.
    if (context_ <= 0)
    {
      LOG(ERROR) << "Cannot create an OpenGL context for the element with the following CSS "
                 << "selector: \"" << selector_ << "\" - The element must be a canvas of the "
                 << "page, and the module built with -s DISABLE_DEPRECATED_FIND_EVENT_TARGET_"
                 << "BEHAVIOR=1 (the default) so that elements are found by CSS selector";
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }
  }

  WebAssemblyOpenGLContext::~WebAssemblyOpenGLContext()
  {
    if (context_ > 0)
    {
      emscripten_webgl_destroy_context(context_);
    }
  }

  bool WebAssemblyOpenGLContext::IsLost() const
  {
    return isContextLost_ || emscripten_is_webgl_context_lost(context_);
  }

  void WebAssemblyOpenGLContext::MakeCurrent()
  {
    if (IsLost())
    {
      LOG(ERROR) << "MakeCurrent() called on lost context " << context_;
      // The selector is logged at the first detection only; later calls repeat just the line above
      // and throw again.
      if (!isContextLost_)
      {
        LOG(ERROR) << "OpenGL context has been lost for canvas selector: " << selector_;
        isContextLost_ = true;
      }
      throw KraleException(KraleErrorCode_WebGLContextLost);
    }

    if (emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "Cannot set the OpenGL context", false);
    }
  }
} // namespace VelkoraKrale
