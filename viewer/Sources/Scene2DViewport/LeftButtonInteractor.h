// The views' interactor: the left button starts whatever its owner builds (windowing or a click
// in the viewer), the middle and right buttons pan and zoom as by default.
#pragma once

#include "Scene2DViewport/DefaultViewportInteractor.h"

#include <functional>

namespace VelkoraKrale
{
  class LeftButtonInteractor : public DefaultViewportInteractor
  {
  public:
    typedef std::function<std::shared_ptr<IFlexiblePointerTracker>(
        std::weak_ptr<IViewport> viewport, const PointerInput& input, unsigned int canvasWidth,
        unsigned int canvasHeight)>
        TrackerFactory;

  private:
    TrackerFactory leftButton_;

  public:
    explicit LeftButtonInteractor(const TrackerFactory& leftButton) : leftButton_(leftButton) {}

    std::shared_ptr<IFlexiblePointerTracker> CreateTracker(std::weak_ptr<IViewport> viewport,
                                                           const ViewportController& controller,
                                                           const PointerInput& input,
                                                           unsigned int canvasWidth,
                                                           unsigned int canvasHeight) override;
  };
} // namespace VelkoraKrale
