// Panning.
#include "Scene2DViewport/PanSceneTracker.h"

#include "Scene2DViewport/ViewportController.h"

namespace VelkoraKrale
{
  PanSceneTracker::PanSceneTracker(std::weak_ptr<IViewport> viewport, const PointerInput& input)
      : OneGesturePointerTracker(viewport)
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (lock.get() != nullptr)
    {
      // Both transforms are copied, not referenced, because each OnMove replaces the ones the
      // controller holds while the drag keeps measuring from those at the press.
      const ViewportController& controller = lock->GetControllerRef();
      originalSceneToCanvas_ = controller.GetSceneToCanvas();
      originalCanvasToScene_ = controller.GetCanvasToScene();
      pivot_ = input.GetMainPosition().Apply(originalCanvasToScene_);
    }
  }

  void PanSceneTracker::OnMove(const PointerInput& input)
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (lock.get() != nullptr)
    {
      // The current inverse would already contain the drag so far and distort the distance. At a
      // zoom of 2, a move of 10 pixels gives 5 scene units, which the original transform then
      // shows as 10 pixels again.
      const ScenePoint p = input.GetMainPosition().Apply(originalCanvasToScene_);
      lock->GetControllerRef().SetSceneToCanvas(AffineTransform2D::Compose(
          originalSceneToCanvas_,
          AffineTransform2D::Translation(p.GetX() - pivot_.GetX(), p.GetY() - pivot_.GetY())));
      lock->Invalidate();
    }
  }

  void PanSceneTracker::Abort()
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (lock.get() != nullptr)
    {
      lock->GetControllerRef().SetSceneToCanvas(originalSceneToCanvas_);
      lock->Invalidate();
    }
  }
} // namespace VelkoraKrale
