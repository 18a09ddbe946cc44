// The left button on a view: a drag windows the CT (of this view and of the linked ones), a
// press released without moving is a click, which moves the other views' planes.
#pragma once

#include "Geometry/ScenePoint.h"
#include "Scene2DViewport/OneGesturePointerTracker.h"
#include "Volumes/GrayscaleWindow.h"

#include <functional>

namespace VelkoraKrale
{
  class WindowingOrClickTracker : public OneGesturePointerTracker
  {
  public:
    typedef std::function<void(const GrayscaleWindow& window)> WindowCallback;
    typedef std::function<void(const ScenePoint& canvasPoint)> ClickCallback;

  private:
    ScenePoint pressed_;
    GrayscaleWindow original_;
    double valuesPerPixel_;
    double clickTolerance_;
    bool dragging_;
    WindowCallback onWindow_;
    ClickCallback onClick_;

  public:
    // `input` is the press (canvas coordinates); `original` the window when it happened;
    // `valuesPerPixel` how much one canvas pixel of drag changes it; a pointer that strays less
    // than `clickTolerance` pixels from the press is still a click.
    WindowingOrClickTracker(std::weak_ptr<IViewport> viewport, const PointerInput& input,
                            const GrayscaleWindow& original, double valuesPerPixel,
                            double clickTolerance, const WindowCallback& onWindow,
                            const ClickCallback& onClick);

    bool IsDragging() const { return dragging_; }

    void OnMove(const PointerInput& input) override;

    void OnRelease(const PointerInput& input) override;

    // Back to the window of the press.
    void Abort() override;
  };
} // namespace VelkoraKrale
