// Life cycle of a one-gesture tracker.
#include "Scene2DViewport/OneGesturePointerTracker.h"

#include "Core/VelkoraAssert.h"

namespace VelkoraKrale
{
  // The count starts at 1 because the press that creates the tracker is not passed to OnPress.
  OneGesturePointerTracker::OneGesturePointerTracker(std::weak_ptr<IViewport> viewport)
      : alive_(true), currentTouchCount_(1), viewport_(viewport)
  {
  }

  std::unique_ptr<IViewport::ILock> OneGesturePointerTracker::OpenLock() const
  {
    std::shared_ptr<IViewport> viewport = viewport_.lock();
    if (viewport.get() == nullptr)
    {
      return nullptr;
    }
    return viewport->OpenLock();
  }

  void OneGesturePointerTracker::OnRelease(const PointerInput& input)
  {
    VELKORA_ASSERT_MSG(currentTouchCount_ > 0, "Wrong state in tracker");
    currentTouchCount_--;
    if (currentTouchCount_ == 0)
    {
      alive_ = false;
    }
  }

  void OneGesturePointerTracker::OnPress(const PointerInput& input)
  {
    // A second button during the drag ends it.
    alive_ = false;
    // The count still rises after the gesture has ended, so that two releases would bring it from
    // 2 to 0 without failing the assertion in OnRelease.
    currentTouchCount_++;
  }
} // namespace VelkoraKrale
