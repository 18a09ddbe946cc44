// Tests of the owner of server-allocated texts.
#include "ProcessHostTest.h"
#include "VelkoraString.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace VelkoraPlugins;
using Velkora::TestSupport::GetRaisedCode;
using VelkoraPlugins::Testing::FakeHost;
using VelkoraPlugins::Testing::LogEntry;

namespace
{
  // A text handed out by the fake host, as the server would hand one out.
  char* ServerText(FakeHost& host, const std::string& content)
  {
    // Service 21 finds its planned answer by the bytes of the input buffer, so the key set here
    // must equal the buffer passed below.
    host.SetAnswer(21, "text-source", 0, content);
    char* text = nullptr;
    _VelkoraPluginDicomToJson params = {};
    params.result = &text;
    params.buffer = "text-source";
    // The length of "text-source" without its closing zero; any other size would form a different
    // key and leave the text null.
    params.size = 11;
    host.GetContext()->invokeService(host.GetContext(), 21, &params);
    // Drops the record of this helper's own call, so that tests see only what VelkoraString does.
    host.ClearCalls();
    return text;
  }

  using VelkoraStringTest = Testing::ProcessHostTest;
} // namespace

TEST_F(VelkoraStringTest, OwnsItsTextAndFreesItOnce)
{
  {
    VelkoraString s(ServerText(*host_, "first"));
    EXPECT_STREQ("first", s.GetContent());
    s.Assign(ServerText(*host_, "second")); // the first text goes back now
    // Two texts were handed out but only one is still live, which proves that Assign freed the
    // first at once and not at the end of the scope.
    EXPECT_EQ(liveBefore_ + 1, FakeHost::CountLiveAllocations());
    std::string content;
    s.ToString(content);
    EXPECT_EQ("second", content);
  }

  // An object without text must still overwrite the stale string, and must accept a null text and
  // a Clear.
  VelkoraString empty;
  std::string content = "stale";
  empty.ToString(content);
  EXPECT_EQ("", content);
  empty.Assign(nullptr);
  empty.Clear();
}

// Having no text at all is reported differently from having text that does not parse:
// InternalError here, BadFileFormat in the next test. Both conversions log, hence two equal
// entries.
TEST_F(VelkoraStringTest, ToJsonWithoutTextLogsAndRaisesInternalError)
{
  VelkoraString s;
  Json::Value value;
  EXPECT_EQ(Velkora::ErrorCode_InternalError, GetRaisedCode([&] { s.ToJson(value); }));
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { s.ToJsonWithoutComments(value); }));
  const std::vector<LogEntry> expected = {{3, "Cannot convert an empty memory buffer to JSON"},
                                          {3, "Cannot convert an empty memory buffer to JSON"}};
  EXPECT_EQ(expected, host_->GetLogs());
}

TEST_F(VelkoraStringTest, ToJsonOnInvalidTextLogsAndRaisesBadFileFormat)
{
  for (const char* text : {"", "{", "[1, 2", "nope"})
  {
    SCOPED_TRACE(text);
    // Starts every round with an empty log, so the single expected entry belongs to this text
    // alone.
    host_->ClearCalls();
    VelkoraString s(ServerText(*host_, text));
    Json::Value value;
    EXPECT_EQ(Velkora::ErrorCode_BadFileFormat, GetRaisedCode([&] { s.ToJson(value); }));
    const std::vector<LogEntry> expected = {{3, "Cannot convert some memory buffer to JSON"}};
    EXPECT_EQ(expected, host_->GetLogs());
  }
}

TEST_F(VelkoraStringTest, ToJsonKeepsOrDiscardsComments)
{
  // JsonCpp attaches a comment standing before a value to that value, which is what hasComment
  // looks up below. Both conversions read the same text, so parsing must leave it intact.
  VelkoraString s(ServerText(*host_, "// the configuration\n{ \"Name\" : \"x\" }"));

  Json::Value withComments, withoutComments;
  s.ToJson(withComments);
  s.ToJsonWithoutComments(withoutComments);
  EXPECT_EQ("x", withComments["Name"].asString());
  EXPECT_EQ("x", withoutComments["Name"].asString());
  EXPECT_TRUE(withComments.hasComment(Json::commentBefore));
  EXPECT_FALSE(withoutComments.hasComment(Json::commentBefore));
}
