// A left-button drag that windows, or a click.
#include "Scene2DViewport/WindowingOrClickTracker.h"

#include "Scene2DViewport/PointerInput.h"

#include <cmath>

namespace VelkoraKrale
{
  WindowingOrClickTracker::WindowingOrClickTracker(std::weak_ptr<IViewport> viewport,
                                                   const PointerInput& input,
                                                   const GrayscaleWindow& original,
                                                   double valuesPerPixel, double clickTolerance,
                                                   const WindowCallback& onWindow,
                                                   const ClickCallback& onClick)
      : OneGesturePointerTracker(viewport), pressed_(input.GetMainPosition()), original_(original),
        valuesPerPixel_(valuesPerPixel), clickTolerance_(clickTolerance), dragging_(false),
        onWindow_(onWindow), onClick_(onClick)
  {
  }

  void WindowingOrClickTracker::OnMove(const PointerInput& input)
  {
    const double dx = input.GetMainPosition().GetX() - pressed_.GetX();
    const double dy = input.GetMainPosition().GetY() - pressed_.GetY();
    if (!dragging_ && std::hypot(dx, dy) < clickTolerance_)
    {
      return;
    }
    dragging_ = true;
    if (onWindow_)
    {
      onWindow_(original_.Dragged(dx, dy, valuesPerPixel_));
    }
  }

  void WindowingOrClickTracker::OnRelease(const PointerInput& input)
  {
    const bool wasAlive = IsActive();
    OneGesturePointerTracker::OnRelease(input);
    if (wasAlive && !IsActive() && !dragging_ && onClick_)
    {
      onClick_(pressed_);
    }
  }

  void WindowingOrClickTracker::Abort()
  {
    if (dragging_ && onWindow_)
    {
      onWindow_(original_);
    }
  }
} // namespace VelkoraKrale
