// Base of the trackers of one drag: the gesture ends at the release of its button, or early at a
// press of another one.
#pragma once

#include "Scene2DViewport/IFlexiblePointerTracker.h"
#include "Scene2DViewport/IViewport.h"

#include <memory>

namespace VelkoraKrale
{
  class OneGesturePointerTracker : public IFlexiblePointerTracker
  {
  private:
    bool alive_;
    int currentTouchCount_;
    std::weak_ptr<IViewport> viewport_;

  protected:
    // Null once the viewport is gone: the tracker then does nothing.
    std::unique_ptr<IViewport::ILock> OpenLock() const;

  public:
    explicit OneGesturePointerTracker(std::weak_ptr<IViewport> viewport);

    // ErrorCode_InternalError (the assertion "currentTouchCount_ > 0") for a release without
    // a press.
    virtual void OnRelease(const PointerInput& input) override;

    virtual void OnPress(const PointerInput& input) override;

    virtual bool IsActive() const override { return alive_; }
  };
} // namespace VelkoraKrale
