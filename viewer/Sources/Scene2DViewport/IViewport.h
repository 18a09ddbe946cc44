// What a canvas shows: the trackers and the views reach its controller, compositor and repaint
// through a short-lived lock.
#pragma once

#include <memory>

namespace VelkoraKrale
{
  class ICompositor;
  class ViewportController;

  class IViewport
  {
  public:
    class ILock
    {
    public:
      virtual ~ILock() {}

      virtual bool HasCompositorAttached() const = 0;

      // ErrorCode_BadSequenceOfCalls without a compositor.
      virtual ICompositor& GetCompositorRef() = 0;

      virtual ViewportController& GetControllerRef() = 0;

      // Asks for a repaint on the next animation frame.
      virtual void Invalidate() = 0;

      // Reads the canvas's size again and gives it to the compositor; returns the width.
      virtual unsigned int RefreshCanvasSize() = 0;
    };

    virtual ~IViewport() {}

    virtual std::unique_ptr<ILock> OpenLock() = 0;
  };
} // namespace VelkoraKrale
