// Keeps one scene point showing at one canvas point while the transform changes around it.
#pragma once

#include "Geometry/ScenePoint.h"

namespace VelkoraKrale
{
  class ViewportController;

  class PivotKeeper
  {
  private:
    ScenePoint pivot_;       // Scene coordinates
    ScenePoint canvasPoint_; // Where the pivot must show

  public:
    // The pivot is the scene point under `canvasPoint` now.
    PivotKeeper(const ViewportController& controller, const ScenePoint& canvasPoint);

    // Moves the scene so that the pivot shows at the canvas point again.
    void Restore(ViewportController& controller) const;
  };
} // namespace VelkoraKrale
