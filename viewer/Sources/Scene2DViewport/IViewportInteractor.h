// Chooses what a press on a canvas starts.
#pragma once

#include "Scene2DViewport/IFlexiblePointerTracker.h"

#include <memory>

namespace VelkoraKrale
{
  class IViewport;
  class ViewportController;

  class IViewportInteractor
  {
  public:
    virtual ~IViewportInteractor() {}

    // The tracker of the gesture that `input` starts, or none.
    virtual std::shared_ptr<IFlexiblePointerTracker>
    CreateTracker(std::weak_ptr<IViewport> viewport, const ViewportController& controller,
                  const PointerInput& input, unsigned int canvasWidth,
                  unsigned int canvasHeight) = 0;

    virtual bool HasMouseHover() const = 0;

    virtual void HandleMouseHover(IViewport& viewport, const PointerInput& input) = 0;
  };
} // namespace VelkoraKrale
