// Drags the scene: the scene point under the pointer at the press follows the pointer.
#pragma once

#include "Scene2DViewport/OneGesturePointerTracker.h"

#include "Geometry/ScenePoint.h"

namespace VelkoraKrale
{
  class PanSceneTracker : public OneGesturePointerTracker
  {
  private:
    AffineTransform2D originalSceneToCanvas_;
    AffineTransform2D originalCanvasToScene_;
    ScenePoint pivot_; // Scene coordinates of the press

  public:
    PanSceneTracker(std::weak_ptr<IViewport> viewport, const PointerInput& input);

    virtual void OnMove(const PointerInput& input) override;

    virtual void Abort() override;
  };
} // namespace VelkoraKrale
