// Zooms around the pressed point by dragging vertically: down enlarges, up shrinks, from 1/16 to
// 16 times over the canvas's height.
#pragma once

#include "Scene2DViewport/OneGesturePointerTracker.h"
#include "Scene2DViewport/PivotKeeper.h"

namespace VelkoraKrale
{
  class ZoomSceneTracker : public OneGesturePointerTracker
  {
  private:
    double clickY_;
    bool active_; // A canvas under 4 pixels high cannot be zoomed
    double normalization_;
    AffineTransform2D originalSceneToCanvas_;
    std::unique_ptr<PivotKeeper> pivot_;

  public:
    ZoomSceneTracker(std::weak_ptr<IViewport> viewport, const PointerInput& input,
                     unsigned int canvasHeight);

    // Zoom 2^z with z = 4 d clamped to [-4, 4], d the vertical drag over (height - 1).
    virtual void OnMove(const PointerInput& input) override;

    virtual void Abort() override;
  };
} // namespace VelkoraKrale
