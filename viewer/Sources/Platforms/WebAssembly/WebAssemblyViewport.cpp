#include "Platforms/WebAssembly/WebAssemblyViewport.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Scene2DViewport/DefaultViewportInteractor.h"
#include "Scene2DViewport/PointerInput.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <exception>

namespace VelkoraKrale
{
  namespace
  {
    // The heap-held weak reference that travels with an animation frame request, so that a
    // frame arriving after the viewport is gone paints nothing.
    typedef std::weak_ptr<WebAssemblyViewport> Cookie;

    // The event's position is in CSS pixels, the canvas's in drawing-buffer pixels.
    PointerInput ConvertMouseEvent(const EmscriptenMouseEvent& event, unsigned int width,
                                   unsigned int height, double pixelRatio)
    {
      return PointerInput::FromMouseEvent(event.button, event.targetX * pixelRatio,
                                          event.targetY * pixelRatio, width, height, event.altKey,
                                          event.ctrlKey, event.shiftKey);
    }

    // Takes the bare identifier, because getElementById() expects no "#". The script runs
    // synchronously, so the pointer from c_str() stays valid while it is read; a missing element
    // is ignored.
    void DisableContextMenu(const std::string& canvasId)
    {
      // clang-format off
      EM_ASM({
        var element = document.getElementById(UTF8ToString($0));
        if (element) {
          // Cancelling the default action keeps the browser's menu from opening over the canvas on
          // a right click.
          element.oncontextmenu = function(event) { event.preventDefault(); };
        }
      }, canvasId.c_str());
      // clang-format on
    }
  } // namespace

  WebAssemblyViewport::WebAssemblyViewport(const std::string& canvasId,
                                           bool enableEmscriptenMouseEvents)
      : canvasId_(canvasId), canvasCssSelector_("#" + canvasId),
        interactor_(std::make_unique<DefaultViewportInteractor>()),
        enableEmscriptenMouseEvents_(enableEmscriptenMouseEvents), canvasWidth_(0),
        canvasHeight_(0), pixelRatio_(1), framePending_(false)
  {
  }

  void WebAssemblyViewport::AttachToCanvas()
  {
    controller_ = std::make_unique<ViewportController>(shared_from_this());
    LOG(INFO) << "Initializing Krale viewport on HTML canvas: " << canvasId_;

    // The selector is built by prepending "#", so "#main" would become "##main" and match no
    // canvas. The check comes before the registrations, so a refused identifier leaves no callback
    // behind.
    if (!canvasId_.empty() && canvasId_[0] == '#')
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "The canvas identifier must not start with '#'", false);
    }

    DisableContextMenu(canvasId_);
    // The callbacks hold a raw `this`, which does not keep the viewport alive. The destructor
    // therefore has to unregister them.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, OnResize);
    if (enableEmscriptenMouseEvents_)
    {
      emscripten_set_mousedown_callback(canvasCssSelector_.c_str(), this, false, OnMouseDown);
      emscripten_set_mousemove_callback(canvasCssSelector_.c_str(), this, false, OnMouseMove);
      emscripten_set_mouseup_callback(canvasCssSelector_.c_str(), this, false, OnMouseUp);
    }
  }

  void WebAssemblyViewport::AcquireCompositor(ICompositor* compositor)
  {
    if (compositor == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    compositor_.reset(compositor);
  }

  WebAssemblyViewport::~WebAssemblyViewport()
  {
    LOG(TRACE) << "WebAssemblyViewport::~WebAssemblyViewport()\n";
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    if (enableEmscriptenMouseEvents_)
    {
      emscripten_set_mousedown_callback(canvasCssSelector_.c_str(), nullptr, false, nullptr);
      emscripten_set_mousemove_callback(canvasCssSelector_.c_str(), nullptr, false, nullptr);
      emscripten_set_mouseup_callback(canvasCssSelector_.c_str(), nullptr, false, nullptr);
    }
    if (wheelHandler_)
    {
      emscripten_set_wheel_callback(canvasCssSelector_.c_str(), nullptr, false, nullptr);
    }
    interactor_.reset();
    controller_.reset();
    compositor_.reset();
  }

  // Throws instead of dereferencing null; HasCompositorAttached() tells beforehand whether this
  // call will succeed.
  ICompositor& WebAssemblyViewport::WasmLock::GetCompositorRef()
  {
    if (that_.compositor_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return *that_.compositor_;
  }

  // The lock holds a plain reference to the viewport, so it must not outlive it. No mutex is
  // taken.
  std::unique_ptr<IViewport::ILock> WebAssemblyViewport::OpenLock()
  {
    return std::make_unique<WasmLock>(*this);
  }

  // Takes ownership and destroys the previous interactor. With null, presses and hovering are
  // ignored, while moves and releases still reach the controller.
  void WebAssemblyViewport::SetInteractor(IViewportInteractor* interactor)
  {
    interactor_.reset(interactor);
  }

  void WebAssemblyViewport::Invalidate()
  {
    LOG(TRACE) << "WebAssemblyViewport::Invalidate()\n";
    if (framePending_)
    {
      return;
    }
    framePending_ = true;
    // Each request owns one cookie, which OnRequestAnimationFrame() deletes. It holds a weak
    // reference so that a pending frame does not prolong the viewport's life; shared_from_this()
    // throws if no shared pointer owns the viewport.
    Cookie* cookie = new Cookie(shared_from_this());
    LOG(TRACE) << "WebAssemblyViewport::CreateObjectCookie() => cookie = " << cookie;
    emscripten_request_animation_frame(OnRequestAnimationFrame, cookie);
  }

  EM_BOOL WebAssemblyViewport::OnRequestAnimationFrame(double /* time */, void* userData)
  {
    LOG(TRACE) << "OnRequestAnimationFrame";
    Cookie* cookie = static_cast<Cookie*>(userData);
    LOG(TRACE) << "WebAssemblyViewport::DereferenceObjectCookie(cookie = " << cookie << ")";
    // The locked pointer keeps the viewport alive until the callback returns, even if the
    // before-paint hook drops the last outside reference.
    std::shared_ptr<WebAssemblyViewport> viewport = cookie->lock();
    if (viewport != nullptr)
    {
      // A change made while painting asks for the next frame.
      viewport->framePending_ = false;
      // These exceptions are logged here rather than passed on to the browser's frame loop, so
      // control still reaches the deletion of the cookie. The pending flag is already cleared, so
      // a failed paint does not block later requests.
      try
      {
        if (viewport->beforePaint_)
        {
          viewport->beforePaint_();
        }
        if (viewport->compositor_ != nullptr)
        {
          viewport->Paint(*viewport->compositor_, *viewport->controller_);
        }
      }
      catch (const Velkora::VelkoraException& e)
      {
        LOG(ERROR) << "Cannot paint " << viewport->canvasId_ << ": " << e.What();
      }
      catch (const std::exception& e)
      {
        LOG(ERROR) << "Cannot paint " << viewport->canvasId_ << ": " << e.what();
      }
    }
    else
    {
      LOG(TRACE) << "WebAssemblyViewport::OnRequestAnimationFrame: the "
                 << "WebAssemblyViewport is deleted and Paint will not be called.";
    }
    LOG(TRACE) << "WebAssemblyViewport::ReleaseObjectCookie(cookie = " << cookie << ")";
    delete cookie;
    LOG(TRACE) << "Exiting: "
               << "OnRequestAnimationFrame";
    return true;
  }

  void WebAssemblyViewport::Paint(ICompositor& compositor, ViewportController& controller)
  {
    compositor.Refresh(controller.GetScene());
  }

  unsigned int WebAssemblyViewport::RefreshCanvasSize()
  {
    double width = -1, height = -1;
    if (emscripten_get_element_css_size(canvasCssSelector_.c_str(), &width, &height) !=
        EMSCRIPTEN_RESULT_SUCCESS)
    {
      LOG(WARNING) << "WebAssemblyViewport::RefreshCanvasSize failed to "
                   << "retrieve CSS size for " << canvasCssSelector_;
    }

    const double ratio = emscripten_get_device_pixel_ratio();
    pixelRatio_ = (std::isfinite(ratio) && ratio > 0) ? ratio : 1;
    if (width > 0 && height > 0)
    {
      canvasWidth_ = static_cast<unsigned int>(std::lround(width * pixelRatio_));
      canvasHeight_ = static_cast<unsigned int>(std::lround(height * pixelRatio_));
    }
    else
    {
      canvasWidth_ = 0;
      canvasHeight_ = 0;
    }

    emscripten_set_canvas_element_size(canvasCssSelector_.c_str(), static_cast<int>(canvasWidth_),
                                       static_cast<int>(canvasHeight_));
    if (compositor_ != nullptr)
    {
      compositor_->SetSize(canvasWidth_, canvasHeight_);
    }
    return canvasWidth_;
  }

  EM_BOOL WebAssemblyViewport::OnResize(int /* eventType */, const EmscriptenUiEvent* /* event */,
                                        void* userData)
  {
    LOG(TRACE) << "OnResize";
    WebAssemblyViewport& that = *static_cast<WebAssemblyViewport*>(userData);
    if (that.compositor_ != nullptr)
    {
      that.RefreshCanvasSize();
      if (that.afterResize_)
      {
        that.afterResize_();
      }
      that.Invalidate();
    }
    LOG(TRACE) << "Exiting: "
               << "OnResize";
    return true;
  }

  EM_BOOL WebAssemblyViewport::OnMouseDown(int /* eventType */, const EmscriptenMouseEvent* event,
                                           void* userData)
  {
    WebAssemblyViewport& that = *static_cast<WebAssemblyViewport*>(userData);
    LOG(TRACE) << "mouse down: " << that.canvasId_;
    if (that.compositor_ != nullptr && that.controller_ != nullptr && that.interactor_ != nullptr)
    {
      const unsigned int width = that.compositor_->GetWidth();
      const unsigned int height = that.compositor_->GetHeight();
      that.controller_->PointerPressed(*that.interactor_,
                                       ConvertMouseEvent(*event, width, height, that.pixelRatio_),
                                       width, height);
      that.Invalidate();
    }
    LOG(TRACE) << "Exiting: "
               << "OnMouseDown";
    return true;
  }

  EM_BOOL WebAssemblyViewport::OnMouseMove(int /* eventType */, const EmscriptenMouseEvent* event,
                                           void* userData)
  {
    WebAssemblyViewport& that = *static_cast<WebAssemblyViewport*>(userData);
    if (that.compositor_ != nullptr && that.controller_ != nullptr)
    {
      const PointerInput input = ConvertMouseEvent(*event, that.compositor_->GetWidth(),
                                                   that.compositor_->GetHeight(), that.pixelRatio_);
      if (that.controller_->HasActiveTracker())
      {
        if (that.controller_->PointerMoved(input))
        {
          that.Invalidate();
        }
      }
      else if (that.interactor_ != nullptr && that.interactor_->HasMouseHover())
      {
        that.interactor_->HandleMouseHover(that, input);
      }
    }
    LOG(TRACE) << "Exiting: "
               << "OnMouseMove";
    return true;
  }

  EM_BOOL WebAssemblyViewport::OnMouseUp(int /* eventType */, const EmscriptenMouseEvent* event,
                                         void* userData)
  {
    WebAssemblyViewport& that = *static_cast<WebAssemblyViewport*>(userData);
    if (that.compositor_ != nullptr && that.controller_ != nullptr)
    {
      that.controller_->PointerReleased(ConvertMouseEvent(
          *event, that.compositor_->GetWidth(), that.compositor_->GetHeight(), that.pixelRatio_));
      that.Invalidate();
    }
    LOG(TRACE) << "Exiting: "
               << "OnMouseUp";
    return true;
  }

  void WebAssemblyViewport::SetWheelHandler(const std::function<void(int step)>& handler)
  {
    if (!wheelHandler_)
    {
      emscripten_set_wheel_callback(canvasCssSelector_.c_str(), this, false, OnWheel);
    }
    wheelHandler_ = handler;
  }

  EM_BOOL WebAssemblyViewport::OnWheel(int /* eventType */, const EmscriptenWheelEvent* event,
                                       void* userData)
  {
    WebAssemblyViewport& that = *static_cast<WebAssemblyViewport*>(userData);
    if (that.wheelHandler_)
    {
      try
      {
        const int step = that.wheel_.Add(
            event->deltaY, static_cast<WheelStepAccumulator::DeltaMode>(event->deltaMode),
            event->mouse.ctrlKey);
        if (step != 0)
        {
          that.wheelHandler_(step);
        }
      }
      catch (const Velkora::VelkoraException& e)
      {
        LOG(ERROR) << "WebAssemblyViewport::OnWheel() failed: " << e.What();
      }
      catch (const std::exception& e)
      {
        LOG(ERROR) << "WebAssemblyViewport::OnWheel() failed: " << e.what();
      }
    }
    return true; // the page itself never scrolls
  }
} // namespace VelkoraKrale
