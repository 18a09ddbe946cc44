// Tests of the content negotiation: which registered format an Accept header chooses.
#include "Http/HttpContentNegociation.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Records what it was called with.
  class RecordingHandler : public HttpContentNegociation::IHandler
  {
  public:
    int calls_ = 0;
    std::string mime_;
    HttpContentNegociation::Dictionary parameters_;

    void Handle(const std::string& type, const std::string& subtype,
                const HttpContentNegociation::Dictionary& parameters) override
    {
      calls_++;
      mime_ = type + "/" + subtype;
      parameters_ = parameters;
    }
  };

  // The chosen type for `accept` over the registered `types`, "" when none; one handler per type.
  std::string Choose(const std::vector<std::string>& types, const std::string& accept)
  {
    std::vector<RecordingHandler> handlers(types.size());
    HttpContentNegociation negotiator;
    for (size_t i = 0; i < types.size(); i++)
    {
      negotiator.Register(types[i], handlers[i]);
    }
    const bool found = negotiator.Apply(accept);
    int calls = 0;
    std::string chosen;
    for (const RecordingHandler& h : handlers)
    {
      calls += h.calls_;
      chosen += h.mime_;
    }
    EXPECT_EQ(found ? 1 : 0, calls) << accept;
    return chosen;
  }

  const std::vector<std::string> kJsonHtml = {"application/json", "text/html"};
} // namespace

TEST(HttpContentNegociation, WinnerTable)
{
  struct Case
  {
    const char* accept;
    const char* expected;
  };
  const Case cases[] = {
      // Specificity beats quality.
      {"text/html;q=0.1, */*", "text/html"},
      {"*/*;q=1, text/*;q=0.01", "text/html"},
      {"*/*", "application/json"},
      {"text/*;q=0.5, application/*;q=0.7", "application/json"},
      {"image/png", ""},
      {"", ""},
      {"*/html", ""},
      {"text", ""},
      // At equal levels, the strictly higher quality wins, else the first one met.
      {"text/html;q=0.5, application/json;q=0.5", "text/html"},
      {"application/json;q=0.5, text/html;q=0.5", "application/json"},
      {"text/html;q=0.4, application/json;q=0.5", "application/json"},
      {"application/*;q=0.2, text/*;q=0.3", "text/html"},
      // A quality of 0 is still a choice.
      {"text/html;q=0", "text/html"},
      // Case-sensitive, spaces around the slash ignored, parameters of any shape.
      {"Text/HTML", ""},
      {" text / html ; level=1 ; charset=\"utf-8\"", "text/html"},
      {"image/png, , text/html", "text/html"},
      {"application/json;x=\"a,b;q=1\";q=0.4, text/html;q=0.5", "text/html"},
      // A quote that nothing closes does not swallow the ranges after it.
      {"application/json;x=\"a;q=0.4, text/html;q=0.5", "text/html"},
      {"text/html;q=\"0.5\", application/json;q=0.6", "application/json"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, Choose(kJsonHtml, c.accept)) << c.accept;
  }
}

TEST(HttpContentNegociation, EqualCandidatesKeepRegistrationOrder)
{
  EXPECT_EQ("text/plain", Choose({"text/plain", "text/html"}, "text/*"));
  EXPECT_EQ("text/html", Choose({"text/html", "text/plain"}, "text/*"));
  EXPECT_EQ("text/plain", Choose({"text/html", "text/plain"}, "text/*;q=0.5, text/plain;q=0.1"));
}

TEST(HttpContentNegociation, HandlerReceivesTheChosenEntryParameters)
{
  RecordingHandler json;
  RecordingHandler html;
  HttpContentNegociation negotiator;
  negotiator.Register(" application / json ", json);
  negotiator.Register("text/html", html);

  EXPECT_TRUE(negotiator.Apply("text/html;a=1;a=2;flag;b=\"\";c=\"\"\"\";q=0.3, "
                               "application/json;q=0.2;x=y"));
  EXPECT_EQ(0, json.calls_);
  EXPECT_EQ("text/html", html.mime_);
  const HttpContentNegociation::Dictionary expected = {
      {"a", "2"}, {"flag", ""}, {"b", ""}, {"c", "\"\""}, {"q", "0.3"}};
  EXPECT_EQ(expected, html.parameters_);

  // Registered names are stripped; a single quote as a value becomes empty.
  EXPECT_TRUE(negotiator.Apply("application/json;v=\""));
  EXPECT_EQ("application/json", json.mime_);
  EXPECT_EQ((HttpContentNegociation::Dictionary{{"v", ""}}), json.parameters_);
}

TEST(HttpContentNegociation, HeadersWithoutAcceptMeanAnything)
{
  RecordingHandler json;
  HttpContentNegociation negotiator;
  negotiator.Register("application/json", json);
  EXPECT_TRUE(negotiator.Apply(HttpToolbox::Arguments{{"host", "x"}}));
  EXPECT_EQ(1, json.calls_);
  EXPECT_FALSE(negotiator.Apply(HttpToolbox::Arguments{{"accept", "image/png"}}));
  EXPECT_EQ(1, json.calls_);
}

TEST(HttpContentNegociation, BadQualities)
{
  const char* bad[] = {
      "application/json;q=2",    "application/json;q=abc",   "application/json;q=",
      "application/json;q=-0.1", "application/json;q=nan",   "application/json;q=NaN",
      "application/json;q=inf",  "application/json;q=0.5.5", "*/*;q=0.5x",
      "text/*;q=1.0000001",      "text/html;q=1e400"};
  for (const char* accept : bad)
  {
    RecordingHandler json;
    RecordingHandler html;
    HttpContentNegociation negotiator;
    negotiator.Register("application/json", json);
    negotiator.Register("text/html", html);
    EXPECT_EQ(ErrorCode_BadRequest, GetRaisedCode([&] { negotiator.Apply(accept); })) << accept;
    EXPECT_EQ(0, json.calls_ + html.calls_);
  }

  // Only the ranges that match are judged; good forms of a number pass.
  EXPECT_EQ("text/html", Choose(kJsonHtml, "image/png;q=abc, text/html"));
  EXPECT_EQ("text/html", Choose(kJsonHtml, "text/html;q=1e-1, application/json;q=.05"));
  EXPECT_EQ("text/html", Choose(kJsonHtml, "text/html;q=1.000, application/json;q=0.999"));
}

TEST(HttpContentNegociation, RegisterRefusesRanges)
{
  RecordingHandler h;
  HttpContentNegociation negotiator;
  for (const char* mime : {"*/*", "text/*", "*/html", "json", "/json", "text/", ""})
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { negotiator.Register(mime, h); }))
        << mime;
  }
  EXPECT_FALSE(negotiator.Apply("*/*"));
}
