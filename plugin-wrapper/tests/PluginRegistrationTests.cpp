// Tests of the start-up registrations.
#include "PluginRegistration.h"
#include "ProcessHost.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

using namespace VelkoraPlugins;
using VelkoraPlugins::Testing::ServiceCall;

namespace
{
  // Raising on every call lets the test tell a wrapped callback from a bare one: the wrapper turns
  // this exception into code 17.
  void Handler(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_UnknownResource);
  }

  // Only the address of this function matters here; the tests compare it and do not call it.
  VelkoraPluginErrorCode OnChange(VelkoraPluginChangeType, VelkoraPluginResourceType, const char*)
  {
    return 0;
  }
} // namespace

// The count of 3 shows that each helper makes exactly one service call, and the indexes fix their
// order.
TEST(PluginRegistration, RecordsReachTheServer)
{
  Testing::FakeHost& host = Testing::GetProcessHost();

  RegisterRestCallback<Handler>("/route/one");
  RegisterOnChangeCallback(OnChange);
  SetPluginProperty("my-plugin", VelkoraPluginProperty_ExplorerScript, "alert(1);");

  std::vector<ServiceCall> calls = host.GetCalls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(1004, calls[0].service);
  EXPECT_EQ("/route/one", calls[0].text);
  EXPECT_EQ(1003, calls[1].service);
  EXPECT_EQ(OnChange, calls[1].changeCallback);
  EXPECT_EQ(7, calls[2].service);
  EXPECT_EQ("my-plugin", calls[2].plugin);
  EXPECT_EQ(3, calls[2].property);
  EXPECT_EQ("alert(1);", calls[2].text);

  // The registered callback is the protected handler: the server sees the code, not an exception.
  EXPECT_EQ(17, host.HandleRequest(VelkoraPluginHttpMethod_Get, "/route/one").result);
}

// Each helper must turn a non-zero result into an exception, since it returns no code to its
// caller. SetResult plans a different code per service, and the last step shows that the code
// survives: 3 comes back as ErrorCode_ParameterOutOfRange.
TEST(PluginRegistration, ARefusalIsRaised)
{
  Testing::FakeHost& host = Testing::GetProcessHost();
  host.SetResult(1004, 2);
  host.SetResult(1003, 26);
  host.SetResult(7, 3);

  EXPECT_THROW(RegisterRestCallback<Handler>("/x"), Velkora::VelkoraException);
  EXPECT_THROW(RegisterOnChangeCallback(OnChange), Velkora::VelkoraException);
  try
  {
    SetPluginProperty("p", VelkoraPluginProperty_ExplorerScript, "");
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, e.GetErrorCode());
  }
}
