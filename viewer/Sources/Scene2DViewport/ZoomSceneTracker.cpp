// Zooming.
#include "Scene2DViewport/ZoomSceneTracker.h"

#include "Scene2DViewport/ViewportController.h"

#include <cmath>

namespace VelkoraKrale
{
  ZoomSceneTracker::ZoomSceneTracker(std::weak_ptr<IViewport> viewport, const PointerInput& input,
                                     unsigned int canvasHeight)
      : OneGesturePointerTracker(viewport), clickY_(input.GetMainPosition().GetY()), active_(false),
        normalization_(0)
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (lock.get() != nullptr)
    {
      const ViewportController& controller = lock->GetControllerRef();
      // This is stored even when the canvas is too low to zoom, because Abort does not test
      // active_ and would otherwise set a transform that was never read.
      originalSceneToCanvas_ = controller.GetSceneToCanvas();
      if (canvasHeight >= 4)
      {
        active_ = true;
        normalization_ = 1.0 / static_cast<double>(canvasHeight - 1);
        // The pivot has to be taken now, while the controller still holds the transform of the
        // press.
        pivot_.reset(new PivotKeeper(controller, input.GetMainPosition()));
      }
    }
  }

  void ZoomSceneTracker::OnMove(const PointerInput& input)
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (!active_ || lock.get() == nullptr)
    {
      return;
    }

    const double d = (input.GetMainPosition().GetY() - clickY_) * normalization_;
    // On a height of 513, a drag of 128 pixels down gives d = 0.25, z = 1 and a zoom of 2.
    const double z = (d < -1) ? -4 : (d > 1 ? 4 : 4 * d);
    const double zoom = std::pow(2.0, z);

    ViewportController& controller = lock->GetControllerRef();
    // The scaling acts after the original transform, thus around the canvas centre, and moves the
    // pressed point away. Restore measures that shift from the controller's current transform, so
    // it must come second. Each move therefore broadcasts two transform changes.
    controller.SetSceneToCanvas(
        AffineTransform2D::Compose(AffineTransform2D::Scaling(zoom, zoom), originalSceneToCanvas_));
    pivot_->Restore(controller);
    lock->Invalidate();
  }

  void ZoomSceneTracker::Abort()
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (lock.get() != nullptr)
    {
      lock->GetControllerRef().SetSceneToCanvas(originalSceneToCanvas_);
      lock->Invalidate();
    }
  }
} // namespace VelkoraKrale
