// Tests of the exception barrier between REST handlers and the server.
#include "ProcessHost.h"
#include "RestCallbackProtection.h"

#include "Core/VelkoraException.h"

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace VelkoraPlugins;

namespace
{
  // Handlers are plain functions given as template arguments and cannot carry state, so the count
  // has to live at file level.
  int calls_ = 0;

  void Succeeds(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    calls_++;
  }

  void RaisesUnknownResource(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_UnknownResource);
  }

  void RaisesInternalError(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError, "details", false);
  }

  void RaisesPluginCode(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    // A code outside the range of the other cases, used to show that the barrier passes a number
    // on without mapping it.
    throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(1000123));
  }

  void FailsLexicalCast(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    // The exception raised here, boost::bad_lexical_cast, derives from std::exception. It gives 15
    // rather than the general 1, so the barrier has to test for it before the standard exceptions.
    boost::lexical_cast<int>("not a number");
  }

  void RaisesStandardException(VelkoraPluginRestOutput*, const char*,
                               const VelkoraPluginHttpRequest*)
  {
    throw std::runtime_error("foreign");
  }

  void RaisesInteger(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    // An int has no exception base class, so only a catch-all handler can stop it.
    throw 42;
  }

  // One row of the table: a protected handler, the code it must return and a name for the failure
  // message.
  struct ProtectCase
  {
    const char* name;
    VelkoraPluginRestCallback callback;
    VelkoraPluginErrorCode expected;
  };
} // namespace

TEST(RestCallbackProtection, ProtectReturnsZeroOrTheCodeOfWhatStoppedTheHandler)
{
  Testing::FakeHost& host = Testing::GetProcessHost();

  // Each Protect instance is a function of its own with the callback signature of the host, so the
  // instances fit in one array. A handler returns nothing, so the code comes from the barrier: 0
  // on a normal return, otherwise a number derived from the exception.
  const ProtectCase cases[] = {
      {"normal return", Internals::Protect<Succeeds>, 0},
      {"VelkoraException 17", Internals::Protect<RaisesUnknownResource>, 17},
      {"VelkoraException -1", Internals::Protect<RaisesInternalError>, -1},
      {"plug-in specific code", Internals::Protect<RaisesPluginCode>, 1000123},
      {"bad lexical cast", Internals::Protect<FailsLexicalCast>, 15},
      {"standard exception", Internals::Protect<RaisesStandardException>, 1},
      {"anything else", Internals::Protect<RaisesInteger>, 1},
  };

  for (const ProtectCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    VelkoraPluginHttpRequest request = {};
    request.method = VelkoraPluginHttpMethod_Get;
    // The output may be null because these handlers ignore their arguments.
    EXPECT_EQ(c.expected, c.callback(nullptr, "/uri", &request));
  }

  // The barrier neither logs nor answers: that is left to the server.
  EXPECT_TRUE(host.GetCalls().empty());
}

TEST(RestCallbackProtection, ProtectCallsTheHandlerOncePerRequest)
{
  // The counter is shared by the whole file, so it is set back before counting.
  calls_ = 0;
  VelkoraPluginHttpRequest request = {};
  EXPECT_EQ(0, Internals::Protect<Succeeds>(nullptr, "/a", &request));
  EXPECT_EQ(0, Internals::Protect<Succeeds>(nullptr, "/b", &request));
  EXPECT_EQ(2, calls_);
}

// The null markers have the signatures of real callbacks and can be called, but they reach no
// service; the chunked one returns null instead of a reader.
TEST(RestCallbackProtection, NullMarkersDoNothing)
{
  Testing::FakeHost& host = Testing::GetProcessHost();
  VelkoraPluginHttpRequest request = {};
  Internals::NullRestCallback(nullptr, "/uri", &request);
  EXPECT_EQ(nullptr, Internals::NullChunkedRestCallback("/uri", &request));
  EXPECT_TRUE(host.GetCalls().empty());
}
