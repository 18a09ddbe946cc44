// Tests of the REST and HTTP helpers: found, missing and failing answers.
#include "ProcessHostTest.h"
#include "RestApi.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

using namespace VelkoraPlugins;
using Velkora::TestSupport::GetRaisedCode;
using VelkoraPlugins::Testing::FakeHost;
using VelkoraPlugins::Testing::ServiceCall;

namespace
{
  // Answers are planned per service and URI, so what is set here for 3001 does not exist for other
  // services. Codes 7 and 9 both mean failure to the host, but the helpers treat them differently:
  // 7 is a missing resource and gives false, while 9 is raised.
  class RestApiTest : public Testing::ProcessHostTest
  {
  protected:
    void SetUp() override
    {
      ProcessHostTest::SetUp();
      host_->SetAnswer(3001, "/found", 0, "{\"Name\":\"web-viewer\"}");
      host_->SetAnswer(3001, "/empty", 0, "");
      host_->SetAnswer(3001, "/gone", 7);
      host_->SetAnswer(3001, "/broken", 9);
      host_->SetAnswer(3001, "/not-json", 0, "<html>");
    }
  };
} // namespace

TEST_F(RestApiTest, JsonGetOnFoundEmptyMissingAndFailingResources)
{
  Json::Value result;
  EXPECT_TRUE(RestApiGet(result, "/found", false));
  EXPECT_EQ("web-viewer", result["Name"].asString());
  EXPECT_EQ(3001, LastCall().service);

  // A recognisable old value shows whether a call wrote to its result. It must survive both an
  // empty answer and a missing resource, so callers cannot take true as proof that the value was
  // replaced.
  Json::Value untouched("previous");
  EXPECT_TRUE(RestApiGet(untouched, "/empty", false)) << "an empty answer is a success";
  EXPECT_EQ("previous", untouched.asString());

  EXPECT_FALSE(RestApiGet(untouched, "/gone", false));
  // No answer is planned for this URI, so the host falls back to its missing code, which the
  // helper reports as false just like the 7 of "/gone".
  EXPECT_FALSE(RestApiGet(untouched, "/never-registered", false)); // 17
  EXPECT_EQ("previous", untouched.asString());

  EXPECT_EQ(Velkora::ErrorCode_NetworkProtocol,
            GetRaisedCode([&] { RestApiGet(untouched, "/broken", false); }));
  // The service itself succeeds with code 0 here; the exception comes from parsing the body.
  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat,
            GetRaisedCode([&] { RestApiGet(untouched, "/not-json", false); }));

  // The last argument of RestApiGet selects the service: false uses 3001, true uses 3010. The same
  // URI therefore needs a second answer, and its array body shows which of the two was read.
  host_->SetAnswer(3010, "/found", 0, "[]");
  EXPECT_TRUE(RestApiGet(result, "/found", true));
  EXPECT_EQ(3010, LastCall().service);
  EXPECT_TRUE(result.isArray());
}

TEST_F(RestApiTest, StringGetOnFoundEmptyAndMissingResources)
{
  std::string result = "previous";
  // Unlike the JSON form, the text form overwrites the old value when the answer is empty.
  EXPECT_TRUE(RestApiGetString(result, "/empty", false));
  EXPECT_EQ("", result) << "an empty answer gives the empty text";

  // The text form does no parsing, so a body that is not JSON is returned as it is.
  EXPECT_TRUE(RestApiGetString(result, "/not-json", false));
  EXPECT_EQ("<html>", result);

  EXPECT_FALSE(RestApiGetString(result, "/gone", false));
  EXPECT_EQ("<html>", result);
  EXPECT_EQ(Velkora::ErrorCode_NetworkProtocol,
            GetRaisedCode([&] { RestApiGetString(result, "/broken", false); }));
}

TEST_F(RestApiTest, GetsWithHeadersUseTheHeadersService)
{
  host_->SetAnswer(3015, "/h", 0, "{\"ok\":true}");
  Json::Value result;
  // The headers are given as b, a but reach the host as a, b, because they pass through a sorted
  // map.
  EXPECT_TRUE(RestApiGet(result, "/h", HttpHeaders{{"b", "2"}, {"a", "1"}}, false));
  EXPECT_TRUE(result["ok"].asBool());
  const std::vector<std::pair<std::string, std::string>> expected = {{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(expected, LastCall().headers);

  std::string text;
  EXPECT_TRUE(RestApiGetString(text, "/h", HttpHeaders{{"Accept", "text/plain"}}, true));
  EXPECT_EQ("{\"ok\":true}", text);
  // With headers there is no second service number for the plug-in case; the choice travels as a
  // flag inside the record of service 3015.
  EXPECT_EQ(1, LastCall().afterPlugins);
  EXPECT_FALSE(RestApiGetString(text, "/h-missing", HttpHeaders(), false));
}

TEST_F(RestApiTest, PostAndPutAnswers)
{
  host_->SetAnswer(3002, "/tools/lookup", 0, "[{\"Type\":\"Instance\"}]");
  host_->SetAnswer(3002, "/silent", 0, "");
  host_->SetAnswer(3004, "/put", 0, "{\"Done\":1}");
  host_->SetAnswer(3013, "/put", 0, "{\"Done\":2}");

  std::string text = "previous";
  EXPECT_TRUE(RestApiPost(text, "/silent", "uid", 3, false));
  EXPECT_EQ("previous", text) << "an empty answer leaves the text as it was";
  // The body goes with an explicit size, here the 5 characters of "1.2.3".
  EXPECT_TRUE(RestApiPost(text, "/tools/lookup", "1.2.3", 5, false));
  EXPECT_EQ("[{\"Type\":\"Instance\"}]", text);
  EXPECT_EQ("1.2.3", LastCall().body);

  Json::Value result;
  EXPECT_TRUE(RestApiPost(result, "/tools/lookup", "1.2.3", 5, false));
  EXPECT_EQ("Instance", result[0]["Type"].asString());

  Json::Value body;
  body["x"] = 1;
  EXPECT_TRUE(RestApiPut(result, "/put", body, false));
  EXPECT_EQ(1, result["Done"].asInt());
  // JSON bodies are sent in compact form, without the indentation that AnswerJson uses.
  EXPECT_EQ("{\"x\":1}", LastCall().body);
  // Passing true moves the call from 3004 to 3013, which the different Done values 1 and 2 make
  // visible.
  EXPECT_TRUE(RestApiPut(result, "/put", "raw", 3, true));
  EXPECT_EQ(2, result["Done"].asInt());
  // An empty answer is a success that leaves the JSON result alone, so Done stays 2 from the step
  // before.
  EXPECT_TRUE(RestApiPost(result, "/silent", body, false));
  EXPECT_EQ(2, result["Done"].asInt());

  EXPECT_FALSE(RestApiPost(result, "/missing", body, false));
  EXPECT_FALSE(RestApiPut(result, "/missing", body, false));
}

TEST_F(RestApiTest, DeletesPassTheUriAsTheRecord)
{
  host_->SetAnswer(3003, "/instances/a", 0);
  host_->SetAnswer(3012, "/instances/a", 0);
  host_->SetAnswer(3003, "/instances/locked", 22);

  EXPECT_TRUE(RestApiDelete("/instances/a", false));
  EXPECT_EQ(3003, LastCall().service);
  // The record of a delete is the URI pointer itself, not a struct, and the host reads it as text.
  EXPECT_EQ("/instances/a", LastCall().text);
  EXPECT_TRUE(RestApiDelete("/instances/a", true));
  EXPECT_EQ(3012, LastCall().service);
  // A resource that is not there gives false, while the 22 of a locked one is raised, so callers
  // can tell the two apart.
  EXPECT_FALSE(RestApiDelete("/instances/b", false));
  EXPECT_EQ(Velkora::ErrorCode_ReadOnly,
            GetRaisedCode([&] { RestApiDelete("/instances/locked", false); }));

  host_->SetAnswer(18, "http://peer/r", 0);
  EXPECT_TRUE(HttpDelete("http://peer/r", "user", "pw"));
  ServiceCall call = LastCall();
  // HTTP deletes go through the general client service, told apart by method number 4, and pass a
  // null target because no answer body is wanted.
  EXPECT_EQ(18, call.service);
  EXPECT_EQ(4, call.httpMethod);
  EXPECT_FALSE(call.hasTarget);
  EXPECT_EQ("user", call.username);
  EXPECT_FALSE(HttpDelete("http://peer/other", "", ""));
  EXPECT_FALSE(LastCall().hasUsername);
}
