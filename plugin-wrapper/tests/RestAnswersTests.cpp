// Tests of the answer services.
#include "ProcessHost.h"
#include "RestAnswers.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

using namespace VelkoraPlugins;
using VelkoraPlugins::Testing::ServiceCall;

namespace
{
  // A made-up handle that is passed on and compared but not dereferenced, so any non-null number
  // would do.
  VelkoraPluginRestOutput* const output_ = reinterpret_cast<VelkoraPluginRestOutput*>(0x40);
}

TEST(RestAnswers, AnswerStringSendsBytesSizeAndType)
{
  Testing::FakeHost& host = Testing::GetProcessHost();

  // The explicit length keeps the zero byte inside the body. Built from the pointer alone, the
  // string would stop after "a" and the test would not notice a size taken from the terminator.
  const std::string body("a\0b", 3);
  AnswerString(body, "application/octet-stream", output_);
  AnswerString("", "text/plain", output_);

  std::vector<ServiceCall> calls = host.GetCalls(VelkoraPluginService_AnswerBuffer);
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(output_, calls[0].output);
  EXPECT_EQ(body, calls[0].body);
  EXPECT_EQ(3u, calls[0].bodySize);
  EXPECT_EQ("application/octet-stream", calls[0].mimeType);
  EXPECT_FALSE(calls[1].hasBody) << "an empty body is sent as null";
  EXPECT_EQ(0u, calls[1].bodySize);
}

TEST(RestAnswers, AnswerJsonIsIndentedJson)
{
  Testing::FakeHost& host = Testing::GetProcessHost();
  Json::Value value;
  value["a"] = 1;
  AnswerJson(value, output_);

  std::vector<ServiceCall> calls = host.GetCalls(VelkoraPluginService_AnswerBuffer);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("application/json", calls[0].mimeType);
  // The exact text fixes three spaces of indentation and no line break after the closing brace.
  EXPECT_EQ("{\n   \"a\" : 1\n}", calls[0].body);
}

TEST(RestAnswers, StatusAndMethodNotAllowed)
{
  Testing::FakeHost& host = Testing::GetProcessHost();
  AnswerHttpError(404, output_);
  AnswerMethodNotAllowed(output_, "GET,PUT");

  // Calls are fetched without a service filter, so the count of 2 also proves that neither helper
  // sends anything extra.
  std::vector<ServiceCall> calls = host.GetCalls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(2003, calls[0].service);
  EXPECT_EQ(404, calls[0].status);
  EXPECT_EQ(2005, calls[1].service);
  EXPECT_EQ("GET,PUT", calls[1].allowedMethods);
  EXPECT_EQ(output_, calls[1].output);
}

// The three services get different codes, so a mix-up between them would show. For the buffer
// answer the code itself is checked: the planned 9 must arrive unchanged in the exception.
TEST(RestAnswers, AFailingAnswerServiceIsRaisedWithItsCode)
{
  Testing::FakeHost& host = Testing::GetProcessHost();
  host.SetResult(2000, 9);
  host.SetResult(2003, 8);
  host.SetResult(2005, 1);

  try
  {
    AnswerString("x", "text/plain", output_);
    // Reached only if nothing was raised; without it a silent return would pass the test.
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(9, e.GetErrorCode());
  }

  EXPECT_THROW(AnswerHttpError(500, output_), Velkora::VelkoraException);
  EXPECT_THROW(AnswerMethodNotAllowed(output_, "GET"), Velkora::VelkoraException);
}
