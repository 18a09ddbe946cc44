// Owns the scene of one canvas: publishes its transform changes, fits it to the canvas and routes
// pointer input to the active tracker.
#pragma once

#include "Scene2DViewport/IFlexiblePointerTracker.h"
#include "Scene2DViewport/IViewport.h"
#include "Scene2DViewport/IViewportInteractor.h"
#include "Scene2DViewport/UndoStack.h"

#include "Messages/IObservable.h"
#include "Messages/OriginMessage.h"
#include "Scene2D/Scene2D.h"

#include <memory>

namespace VelkoraKrale
{
  class ViewportController : public IObservable,
                             public std::enable_shared_from_this<ViewportController>
  {
  public:
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, SceneTransformChanged, ViewportController);

    class GrayscaleWindowingChanged : public OriginMessage<ViewportController>
    {
      KRALE_MESSAGE(__FILE__, __LINE__);

    private:
      double windowCenter_;
      double windowWidth_;

    public:
      GrayscaleWindowingChanged(const ViewportController& origin, double windowCenter,
                                double windowWidth)
          : OriginMessage(origin), windowCenter_(windowCenter), windowWidth_(windowWidth)
      {
      }

      double GetWindowCenter() const { return windowCenter_; }

      double GetWindowWidth() const { return windowWidth_; }
    };

  private:
    std::unique_ptr<Scene2D> scene_;
    std::weak_ptr<IViewport> viewport_;
    std::weak_ptr<UndoStack> undoStack_;
    std::shared_ptr<IFlexiblePointerTracker> activeTracker_;
    double canvasToSceneFactor_;

  public:
    // An empty scene with identity transforms.
    explicit ViewportController(std::weak_ptr<IViewport> viewport);

    Scene2D& GetScene() const { return *scene_; }

    std::weak_ptr<IViewport> GetViewport() const { return viewport_; }

    void SetUndoStack(std::weak_ptr<UndoStack> undoStack) { undoStack_ = undoStack; }

    std::weak_ptr<UndoStack> GetUndoStack() const { return undoStack_; }

    // Broadcasts SceneTransformChanged.
    void SetSceneToCanvas(const AffineTransform2D& transform);

    // The scene's FitToCanvas; broadcasts SceneTransformChanged.
    void FitToCanvas(unsigned int canvasWidth, unsigned int canvasHeight);

    const AffineTransform2D& GetCanvasToScene() const { return scene_->GetCanvasToScene(); }

    const AffineTransform2D& GetSceneToCanvas() const { return scene_->GetSceneToCanvas(); }

    // Scene millimetres per canvas pixel.
    double GetSceneUnitsPerPixel() const { return canvasToSceneFactor_; }

    // Broadcasts GrayscaleWindowingChanged.
    void NotifyWindowingChanged(double windowCenter, double windowWidth);

    bool HasActiveTracker() const { return activeTracker_.get() != nullptr; }

    // Without an active tracker, the interactor's tracker for `input` (if any) becomes active;
    // with one, it is told of the further press and dropped if that ends its gesture.
    void PointerPressed(IViewportInteractor& interactor, const PointerInput& input,
                        unsigned int canvasWidth, unsigned int canvasHeight);

    // True when an active tracker received the move.
    bool PointerMoved(const PointerInput& input);

    void PointerReleased(const PointerInput& input);
  };
} // namespace VelkoraKrale
