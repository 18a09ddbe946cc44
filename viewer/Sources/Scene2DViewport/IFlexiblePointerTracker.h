// Follows one mouse gesture from the press that created it to the release that ends it.
#pragma once

#include "Scene2DViewport/PointerInput.h"

namespace VelkoraKrale
{
  class IFlexiblePointerTracker
  {
  public:
    virtual ~IFlexiblePointerTracker() {}

    virtual void OnMove(const PointerInput& input) = 0;

    virtual void OnRelease(const PointerInput& input) = 0;

    // A further button pressed during the gesture.
    virtual void OnPress(const PointerInput& input) = 0;

    // False once the gesture is over: the controller then drops the tracker.
    virtual bool IsActive() const = 0;

    // Puts back what the gesture changed.
    virtual void Abort() = 0;
  };
} // namespace VelkoraKrale
