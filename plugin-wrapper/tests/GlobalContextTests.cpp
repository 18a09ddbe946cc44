// Tests of the global context's life cycle and of the host log; one process, one context.
#include "FakeHost.h"
#include "GlobalContext.h"
#include "MemoryBuffer.h"
#include "VersionCheck.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

using namespace VelkoraPlugins;
using Velkora::TestSupport::GetRaisedCode;
using VelkoraPlugins::Testing::FakeHost;
using VelkoraPlugins::Testing::LogEntry;

// The steps depend on each other (a context can only be set once), so they form one story.
TEST(GlobalContext, LifeCycleFromNoContextToOneContextThatStays)
{
  // The two versions differ so that the later version checks reveal which host is in use: a
  // minimum of 1.2.4 fails on the first host but would pass on the second.
  FakeHost first("1.2.3");
  FakeHost second("9.9.9");

  {
    SCOPED_TRACE("before any context");
    EXPECT_FALSE(HasGlobalContext());
    EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([] { GetGlobalContext(); }));
    EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([] { InvokeService(1, "x"); }));
    EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode(
                                                         []
                                                         {
                                                           // The buffer is created inside the lambda, so its
                                                           // construction without a context is covered by the
                                                           // check as well.
                                                           MemoryBuffer buffer;
                                                           buffer.RestApiGet("/system", false);
                                                         }));

    // Logging before initialization must neither fail nor reach any host.
    LogError("dropped");
    LogWarning("dropped");
    LogInfo("dropped");
    // Version 0.0.0 is the lowest minimum there is, so the false result comes from the missing
    // context and not from a comparison.
    EXPECT_FALSE(CheckMinimalVelkoraVersion(0, 0, 0));
    ReportMinimalVelkoraVersion(1, 0, 0);
    EXPECT_TRUE(first.GetCalls().empty());
  }

  {
    SCOPED_TRACE("a null context is refused and sets nothing");
    EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([] { SetGlobalContext(nullptr); }));
    EXPECT_FALSE(HasGlobalContext());
  }

  {
    SCOPED_TRACE("the first context is stored");
    SetGlobalContext(first.GetContext());
    EXPECT_TRUE(HasGlobalContext());
    EXPECT_EQ(first.GetContext(), GetGlobalContext());
  }

  {
    SCOPED_TRACE("a second context is refused and the first one stays");
    // Being static, the pointer can be used in the lambda below without a capture.
    static VelkoraPluginContext* secondContext = second.GetContext();
    EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
              GetRaisedCode([] { SetGlobalContext(secondContext); }));
    // Null is still reported as a null pointer once a context is set, so that check comes before
    // the one for a second context.
    EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([] { SetGlobalContext(nullptr); }));
    EXPECT_EQ(first.GetContext(), GetGlobalContext());
  }

  {
    SCOPED_TRACE("the host log now receives each level on its own service");
    LogError("an error");
    LogWarning("a warning");
    LogInfo("an info");
    // Errors go to service 3, warnings to 2 and infos to 1. The list must match exactly, which
    // also shows that the "dropped" entries were not kept and sent later.
    const std::vector<LogEntry> expected = {{3, "an error"}, {2, "a warning"}, {1, "an info"}};
    EXPECT_EQ(expected, first.GetLogs());
    EXPECT_TRUE(second.GetCalls().empty());
  }

  {
    SCOPED_TRACE("services and version checks use the stored context");
    first.ClearCalls();
    // InvokeService returns the host's code to its caller and raises nothing here, unlike the call
    // made without a context.
    EXPECT_EQ(26, InvokeService(123456, nullptr)); // the fake host knows no such service
    ASSERT_EQ(1u, first.GetCalls().size());
    EXPECT_EQ(123456, first.GetCalls()[0].service);
    // The minimum is inclusive: 1.2.3 meets 1.2.3, while one revision more does not.
    EXPECT_TRUE(CheckMinimalVelkoraVersion(1, 2, 3));
    EXPECT_FALSE(CheckMinimalVelkoraVersion(1, 2, 4));
  }

  {
    SCOPED_TRACE("a failing log service is not an error of the caller");
    // Service 3 is the one behind LogError, so its failure code 1 has to be swallowed there.
    first.SetResult(3, 1);
    EXPECT_NO_THROW(LogError("lost"));
  }
}
