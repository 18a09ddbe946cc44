// One canvas of the page as a viewport: its scene's controller, the compositor that draws into
// it, its size, and the browser callbacks (resize, animation frames, mouse buttons and wheel).
#pragma once

#include "Scene2D/ICompositor.h"
#include "Scene2DViewport/IViewport.h"
#include "Scene2DViewport/IViewportInteractor.h"
#include "Scene2DViewport/ViewportController.h"
#include "Scene2DViewport/WheelStepAccumulator.h"

#include <emscripten/html5.h>

#include <functional>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  class WebAssemblyViewport : public IViewport,
                              public std::enable_shared_from_this<WebAssemblyViewport>
  {
  private:
    std::string canvasId_;
    std::string canvasCssSelector_;
    std::unique_ptr<ICompositor> compositor_;
    std::unique_ptr<ViewportController> controller_;
    std::unique_ptr<IViewportInteractor> interactor_;
    bool enableEmscriptenMouseEvents_;
    unsigned int canvasWidth_; // drawing-buffer pixels
    unsigned int canvasHeight_;
    // Drawing-buffer pixels per CSS pixel (the screen's devicePixelRatio when last sized).
    double pixelRatio_;
    // An animation frame is requested and not yet run: every change until then shows in it, so
    // that one frame paints the canvas once however many changes came (each slice that arrives
    // changes several layers).
    bool framePending_;
    std::function<void()> beforePaint_;
    std::function<void(int step)> wheelHandler_;
    // A trackpad's small deltas add up to slices: one step per notch's worth of movement.
    WheelStepAccumulator wheel_;
    std::function<void()> afterResize_;

    static EM_BOOL OnRequestAnimationFrame(double time, void* userData);

    static EM_BOOL OnResize(int eventType, const EmscriptenUiEvent* uiEvent, void* userData);

    static EM_BOOL OnMouseDown(int eventType, const EmscriptenMouseEvent* mouseEvent,
                               void* userData);

    static EM_BOOL OnMouseMove(int eventType, const EmscriptenMouseEvent* mouseEvent,
                               void* userData);

    static EM_BOOL OnMouseUp(int eventType, const EmscriptenMouseEvent* mouseEvent, void* userData);

    static EM_BOOL OnWheel(int eventType, const EmscriptenWheelEvent* wheelEvent, void* userData);

    void Paint(ICompositor& compositor, ViewportController& controller);

  protected:
    WebAssemblyViewport(const std::string& canvasId, bool enableEmscriptenMouseEvents);

    // Once the viewport lives in a shared pointer: creates the controller and registers the
    // browser callbacks. The canvas identifier must not start with "#".
    void AttachToCanvas();

    // Takes ownership; null is ErrorCode_NullPointer.
    void AcquireCompositor(ICompositor* compositor);

    // For subclasses whose compositor must go before their own members (its GL context).
    void ReleaseCompositor() { compositor_.reset(); }

  public:
    // A short-lived accessor to the viewport's parts.
    class WasmLock : public ILock
    {
    private:
      WebAssemblyViewport& that_;

    public:
      explicit WasmLock(WebAssemblyViewport& that) : that_(that) {}

      bool HasCompositorAttached() const override { return that_.compositor_ != nullptr; }

      ICompositor& GetCompositorRef() override;

      ViewportController& GetControllerRef() override { return *that_.controller_; }

      void Invalidate() override { that_.Invalidate(); }

      unsigned int RefreshCanvasSize() override { return that_.RefreshCanvasSize(); }
    };

    ~WebAssemblyViewport() override;

    const std::string& GetCanvasId() const { return canvasId_; }

    const std::string& GetCanvasCssSelector() const { return canvasCssSelector_; }

    std::unique_ptr<ILock> OpenLock() override;

    // Repaints on the next animation frame (once, however often it is called before it).
    void Invalidate();

    // Gives the canvas's drawing buffer its CSS size times the screen's devicePixelRatio (0 x 0
    // when hidden), so that a high-density screen shows sharp pixels; returns the width.
    unsigned int RefreshCanvasSize();

    // Drawing-buffer pixels per CSS pixel: text and lines are drawn this much larger to keep
    // their size on the screen.
    double GetPixelRatio() const { return pixelRatio_; }

    // Run after a window resize has given the canvas its new size: the owner refits its scene
    // and moves what sits at the canvas's edges.
    void SetAfterResize(const std::function<void()>& afterResize) { afterResize_ = afterResize; }

    // Run on each animation frame that paints, just before painting: the owner brings the scene
    // up to date there once, however many changes asked for the frame.
    void SetBeforePaint(const std::function<void()>& beforePaint) { beforePaint_ = beforePaint; }

    // Registers the canvas's wheel callback, which hands `handler` the number of slices the wheel
    // moved (one per notch, a trackpad in proportion, ten times that with Control; never 0) and
    // keeps the page from scrolling. A failure of the handler is
    // logged and goes no further.
    void SetWheelHandler(const std::function<void(int step)>& handler);

    // Replaces the mouse interaction (a DefaultViewportInteractor at creation).
    void SetInteractor(IViewportInteractor* interactor);
  };
} // namespace VelkoraKrale
