// Keeping a pivot under a canvas point.
#include "Scene2DViewport/PivotKeeper.h"

#include "Scene2DViewport/ViewportController.h"

namespace VelkoraKrale
{
  PivotKeeper::PivotKeeper(const ViewportController& controller, const ScenePoint& canvasPoint)
      : pivot_(canvasPoint.Apply(controller.GetCanvasToScene())), canvasPoint_(canvasPoint)
  {
  }

  void PivotKeeper::Restore(ViewportController& controller) const
  {
    // p is the scene point that now shows at the canvas point. If the pivot is at x = 3 and p at x
    // = 5, shifting the scene by +2 before the current transform brings the pivot there.
    const ScenePoint p = canvasPoint_.Apply(controller.GetCanvasToScene());
    controller.SetSceneToCanvas(AffineTransform2D::Compose(
        controller.GetSceneToCanvas(),
        AffineTransform2D::Translation(p.GetX() - pivot_.GetX(), p.GetY() - pivot_.GetY())));
  }
} // namespace VelkoraKrale
