// Helpers shared by the viewer library's tests.
#pragma once

#include "Geometry/ScenePoint.h"
#include "tests/support/FrameworkTestSupport.h"

#include <functional>
#include <string>

namespace VelkoraKrale
{
  namespace TestSupport
  {
    // A started logging engine whose entries go to the captured strings; other tests of the same
    // process finalize the engine when they end.
    class LoggedTest : public Velkora::TestSupport::LogCaptureTest
    {
    protected:
      void SetUp() override
      {
        Velkora::Logging::Initialize();
        LogCaptureTest::SetUp();
      }

      void TearDown() override
      {
        LogCaptureTest::TearDown();
        Velkora::Logging::Finalize();
      }
    };

    // `transform` takes (x, y) to (expectedX, expectedY), to within `tolerance`.
    inline void ExpectMaps(const AffineTransform2D& transform, double x, double y, double expectedX,
                           double expectedY, double tolerance = 1e-9)
    {
      const ScenePoint p = ScenePoint(x, y).Apply(transform);
      EXPECT_NEAR(expectedX, p.GetX(), tolerance) << "from (" << x << ", " << y << ")";
      EXPECT_NEAR(expectedY, p.GetY(), tolerance) << "from (" << x << ", " << y << ")";
    }

    // The details of the VelkoraException that `action` raised, "" if it raised none.
    inline std::string GetRaisedDetails(const std::function<void()>& action)
    {
      try
      {
        action();
      }
      catch (const Velkora::VelkoraException& e)
      {
        return e.GetDetails();
      }
      return "";
    }
  } // namespace TestSupport
} // namespace VelkoraKrale
