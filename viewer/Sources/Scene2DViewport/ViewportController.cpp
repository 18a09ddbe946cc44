// Transform changes and pointer routing of a canvas's scene.
#include "Scene2DViewport/ViewportController.h"

namespace VelkoraKrale
{
  ViewportController::ViewportController(std::weak_ptr<IViewport> viewport)
      : scene_(new Scene2D), viewport_(viewport), canvasToSceneFactor_(1.0)
  {
  }

  void ViewportController::SetSceneToCanvas(const AffineTransform2D& transform)
  {
    scene_->SetSceneToCanvas(transform);
    // The cached factor must be renewed before the broadcast, or an observer that calls
    // GetSceneUnitsPerPixel() would get the old scale. FitToCanvas changes the scene directly and
    // so repeats both steps.
    canvasToSceneFactor_ = scene_->GetCanvasToScene().ZoomFactor();
    Broadcast(SceneTransformChanged(*this));
  }

  void ViewportController::FitToCanvas(unsigned int canvasWidth, unsigned int canvasHeight)
  {
    scene_->FitToCanvas(canvasWidth, canvasHeight);
    canvasToSceneFactor_ = scene_->GetCanvasToScene().ZoomFactor();
    Broadcast(SceneTransformChanged(*this));
  }

  void ViewportController::NotifyWindowingChanged(double windowCenter, double windowWidth)
  {
    // This only announces the change: the caller has to set the window on the layer itself.
    Broadcast(GrayscaleWindowingChanged(*this, windowCenter, windowWidth));
  }

  void ViewportController::PointerPressed(IViewportInteractor& interactor,
                                          const PointerInput& input, unsigned int canvasWidth,
                                          unsigned int canvasHeight)
  {
    if (activeTracker_.get() == nullptr)
    {
      activeTracker_ = interactor.CreateTracker(viewport_, *this, input, canvasWidth, canvasHeight);
    }
    else
    {
      // A press that ends the running drag does not start its own: after left then right, the left
      // drag stops, and a new one needs another press. Dropping the tracker does not call Abort,
      // so what the drag changed stays.
      activeTracker_->OnPress(input);
      if (!activeTracker_->IsActive())
      {
        activeTracker_.reset();
      }
    }
  }

  bool ViewportController::PointerMoved(const PointerInput& input)
  {
    if (activeTracker_.get() == nullptr)
    {
      // False tells the caller that the move belongs to no drag.
      return false;
    }
    activeTracker_->OnMove(input);
    return true;
  }

  void ViewportController::PointerReleased(const PointerInput& input)
  {
    // A release without a tracker is normal, for example when a second press has already ended the
    // drag or the first press started none.
    if (activeTracker_.get() != nullptr)
    {
      // The tracker may end its gesture here; keep it alive until it has returned.
      std::shared_ptr<IFlexiblePointerTracker> tracker = activeTracker_;
      tracker->OnRelease(input);
      if (!tracker->IsActive())
      {
        activeTracker_.reset();
      }
    }
  }
} // namespace VelkoraKrale
