// A viewport without canvas, for the tests of what draws into a scene.
#pragma once

#include "Core/VelkoraException.h"
#include "Scene2DViewport/IViewport.h"
#include "Scene2DViewport/ViewportController.h"

#include <memory>

namespace VelkoraKrale
{
  namespace TestSupport
  {
    // A viewport without canvas: its controller, and the repaints asked for.
    class FakeViewport : public IViewport, public std::enable_shared_from_this<FakeViewport>
    {
    private:
      class Lock : public ILock
      {
      private:
        FakeViewport& that_;

      public:
        explicit Lock(FakeViewport& that) : that_(that) {}

        bool HasCompositorAttached() const override { return false; }

        ICompositor& GetCompositorRef() override
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
        }

        ViewportController& GetControllerRef() override { return *that_.controller_; }

        void Invalidate() override { that_.invalidations++; }

        unsigned int RefreshCanvasSize() override { return 0; }
      };

      std::shared_ptr<ViewportController> controller_;

    public:
      int invalidations = 0;

      static std::shared_ptr<FakeViewport> Create()
      {
        std::shared_ptr<FakeViewport> viewport = std::make_shared<FakeViewport>();
        viewport->controller_ = std::make_shared<ViewportController>(viewport);
        return viewport;
      }

      ViewportController& GetController() { return *controller_; }

      std::unique_ptr<ILock> OpenLock() override { return std::unique_ptr<ILock>(new Lock(*this)); }
    };
  } // namespace TestSupport
} // namespace VelkoraKrale
