// Changes the window of a float-texture layer by dragging: right raises the centre, down widens
// the window, over the layer's value range per canvas size.
#pragma once

#include "Scene2DViewport/OneGesturePointerTracker.h"

namespace VelkoraKrale
{
  class GrayscaleWindowingSceneTracker : public OneGesturePointerTracker
  {
  private:
    int layerDepth_;
    double clickX_;
    double clickY_;
    bool active_;
    float originalCenter_;
    float originalWidth_;
    float normalization_; // Value units per canvas pixel

    void SetWindowing(float center, float width);

  public:
    // Active only on a canvas of at least 4 x 4 pixels whose scene has a float texture at
    // `layerDepth`.
    GrayscaleWindowingSceneTracker(std::weak_ptr<IViewport> viewport, int layerDepth,
                                   const PointerInput& input, unsigned int canvasWidth,
                                   unsigned int canvasHeight);

    virtual void OnMove(const PointerInput& input) override;

    virtual void Abort() override;
  };
} // namespace VelkoraKrale
