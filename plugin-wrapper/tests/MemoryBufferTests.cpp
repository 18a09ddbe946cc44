// Tests of the server-filled buffer: ownership, conversions and the records of its services.
#include "MemoryBuffer.h"
#include "ProcessHostTest.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace VelkoraPlugins;
using Velkora::TestSupport::GetRaisedCode;
using VelkoraPlugins::Testing::FakeHost;
using VelkoraPlugins::Testing::LogEntry;
using VelkoraPlugins::Testing::ServiceCall;

namespace
{
  using MemoryBufferTest = Testing::ProcessHostTest;
} // namespace

TEST_F(MemoryBufferTest, AFilledBufferIsFreedExactlyOnce)
{
  host_->SetAnswer(3001, "/a", 0, "first");
  host_->SetAnswer(3001, "/b", 0, "second");
  {
    MemoryBuffer buffer;
    EXPECT_TRUE(buffer.IsEmpty());
    ASSERT_TRUE(buffer.RestApiGet("/a", false));
    // Counts are compared with liveBefore_ and not with 0, so allocations that already existed do
    // not disturb the test.
    EXPECT_EQ(liveBefore_ + 1, FakeHost::CountLiveAllocations());

    // Refilling releases the previous contents first.
    ASSERT_TRUE(buffer.RestApiGet("/b", false));
    // Still one allocation more, not two: "first" was freed when "second" came in.
    EXPECT_EQ(liveBefore_ + 1, FakeHost::CountLiveAllocations());

    std::string s;
    buffer.ToString(s);
    EXPECT_EQ("second", s);

    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(liveBefore_, FakeHost::CountLiveAllocations());
    buffer.Clear(); // nothing left to free
  }
}

TEST_F(MemoryBufferTest, ReleaseHandsOverWithoutFreeing)
{
  host_->SetAnswer(3001, "/a", 0, "content");
  // Declared outside the block so that the record outlives the buffer it is released from.
  VelkoraPluginMemoryBuffer raw;
  {
    MemoryBuffer buffer;
    ASSERT_TRUE(buffer.RestApiGet("/a", false));
    raw = buffer.Release();
    EXPECT_TRUE(buffer.IsEmpty());
  }
  // The buffer is destroyed by now, but the 7 bytes of "content" are still allocated: after
  // Release, freeing them is up to the holder of the raw record.
  EXPECT_EQ(liveBefore_ + 1, FakeHost::CountLiveAllocations());
  EXPECT_EQ(7u, raw.size);

  // Assign takes it back, and empties the raw record.
  {
    MemoryBuffer buffer;
    // From here the buffer's destructor frees the memory. If the raw record were not emptied, two
    // records would own the same allocation and one would be left dangling.
    buffer.Assign(raw);
    EXPECT_EQ(nullptr, raw.data);
    EXPECT_EQ(0u, raw.size);
    EXPECT_EQ(7u, buffer.GetSize());
  }
}

TEST_F(MemoryBufferTest, SwapExchangesContents)
{
  host_->SetAnswer(3001, "/a", 0, "aaa");
  MemoryBuffer a, b;
  ASSERT_TRUE(a.RestApiGet("/a", false));
  // One side is empty, so the swap must move the emptiness as well as the contents; each
  // allocation keeps a single owner.
  a.Swap(b);
  EXPECT_TRUE(a.IsEmpty());
  std::string s;
  b.ToString(s);
  EXPECT_EQ("aaa", s);
}

TEST_F(MemoryBufferTest, CheckAndCheckHttpOnEveryKindOfResult)
{
  struct Case
  {
    VelkoraPluginErrorCode code;
    bool httpResult;           // when CheckHttp does not raise
    Velkora::ErrorCode raised; // Success when nothing is raised
  };

  // CheckHttp has three outcomes: 0 is true, the codes 7 and 17 for something missing are false
  // without an exception, and other failures are raised. The rows for 9, -1 and 1 show the last
  // kind.
  const Case checkHttpCases[] = {
      {0, true, Velkora::ErrorCode_Success},         {7, false, Velkora::ErrorCode_Success},
      {17, false, Velkora::ErrorCode_Success},       {9, false, Velkora::ErrorCode_NetworkProtocol},
      {-1, false, Velkora::ErrorCode_InternalError}, {1, false, Velkora::ErrorCode_Plugin},
  };

  for (const Case& c : checkHttpCases)
  {
    SCOPED_TRACE(c.code);
    MemoryBuffer buffer;
    // A failed call must forget what the record holds without freeing it.
    static char notFromTheServer[] = "x";
    (*buffer)->data = (c.code == 0 ? nullptr : notFromTheServer);
    (*buffer)->size = (c.code == 0 ? 0 : 1);

    bool result = false;
    EXPECT_EQ(c.raised, GetRaisedCode([&] { result = buffer.CheckHttp(c.code); }));
    // When an exception was raised, result was never assigned and still holds its initial false,
    // so comparing it would prove nothing.
    if (c.raised == Velkora::ErrorCode_Success)
    {
      EXPECT_EQ(c.httpResult, result);
    }
    EXPECT_TRUE(buffer.IsEmpty());

    (*buffer)->data = (c.code == 0 ? nullptr : notFromTheServer);
    // Check has no false outcome: 7 and 17, which CheckHttp turns into false, are raised here like
    // any other failure code.
    EXPECT_EQ(c.code == 0 ? Velkora::ErrorCode_Success : static_cast<Velkora::ErrorCode>(c.code),
              GetRaisedCode([&] { buffer.Check(c.code); }));
    EXPECT_TRUE(buffer.IsEmpty());
  }
}

TEST_F(MemoryBufferTest, RestGetFoundMissingAndFailing)
{
  host_->SetAnswer(3001, "/found", 0, "{}");
  host_->SetAnswer(3001, "/missing7", 7);
  host_->SetAnswer(3001, "/failing", 9);

  MemoryBuffer buffer;
  EXPECT_TRUE(buffer.RestApiGet("/found", false));
  EXPECT_EQ(2u, buffer.GetSize());

  // The buffer still holds the 2 bytes of "{}" at this point, so a miss must also drop the earlier
  // contents, or a caller could take them for the new answer.
  EXPECT_FALSE(buffer.RestApiGet("/missing7", false));
  EXPECT_TRUE(buffer.IsEmpty());
  EXPECT_FALSE(buffer.RestApiGet("/never-set", false)); // the host's 17
  EXPECT_TRUE(buffer.IsEmpty());

  EXPECT_EQ(Velkora::ErrorCode_NetworkProtocol,
            GetRaisedCode([&] { buffer.RestApiGet("/failing", false); }));
  EXPECT_TRUE(buffer.IsEmpty());
}

TEST_F(MemoryBufferTest, RestServicesFollowThePluginsFlag)
{
  struct Case
  {
    // A function object lets calls with different arguments, with and without a body, share one
    // table.
    std::function<bool(MemoryBuffer&)> call;
    int32_t service;
  };

  // The flag selects another service instead of travelling with the request. The number with
  // plug-ins is 9 higher: 3001 becomes 3010, 3002 becomes 3011 and 3004 becomes 3013.
  const Case cases[] = {
      {[](MemoryBuffer& b) { return b.RestApiGet("/u", false); }, 3001},
      {[](MemoryBuffer& b) { return b.RestApiGet("/u", true); }, 3010},
      {[](MemoryBuffer& b) { return b.RestApiPost("/u", "ab", 2, false); }, 3002},
      {[](MemoryBuffer& b) { return b.RestApiPost("/u", "ab", 2, true); }, 3011},
      {[](MemoryBuffer& b) { return b.RestApiPut("/u", "ab", 2, false); }, 3004},
      {[](MemoryBuffer& b) { return b.RestApiPut("/u", "ab", 2, true); }, 3013},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.service);
    host_->ClearCalls();
    // The answer is set for the expected service only, so a call to the wrong one would find
    // nothing and return false.
    host_->SetAnswer(c.service, "/u", 0, "answer");
    MemoryBuffer buffer;
    EXPECT_TRUE(c.call(buffer));
    ServiceCall call = LastCall();
    EXPECT_EQ(c.service, call.service);
    EXPECT_EQ("/u", call.text);
    EXPECT_TRUE(call.hasTarget);
    // Services 3001 and 3010 are the GET calls, which carry no body to compare.
    if (c.service != 3001 && c.service != 3010)
    {
      EXPECT_EQ("ab", call.body);
      EXPECT_EQ(2u, call.bodySize);
    }
    std::string s;
    buffer.ToString(s);
    EXPECT_EQ("answer", s);
  }
}

TEST_F(MemoryBufferTest, JsonBodiesAreSentCompact)
{
  // These answers have a success code but no contents: an empty answer still counts as found, so
  // the calls below return true.
  host_->SetAnswer(3002, "/tools/lookup", 0);
  host_->SetAnswer(3013, "/modify", 0);
  Json::Value body(Json::objectValue);
  body["a"] = 1;
  body["b"] = "text";

  MemoryBuffer buffer;
  EXPECT_TRUE(buffer.RestApiPost("/tools/lookup", body, false));
  // The text has no spaces and no final line break, so the server receives exactly the output of
  // the compact writer.
  EXPECT_EQ("{\"a\":1,\"b\":\"text\"}", LastCall().body);
  EXPECT_TRUE(buffer.RestApiPut("/modify", body, true));
  EXPECT_EQ(3013, LastCall().service);
  EXPECT_EQ("{\"a\":1,\"b\":\"text\"}", LastCall().body);
}

TEST_F(MemoryBufferTest, HeadersArePassedInSortedOrder)
{
  host_->SetAnswer(3015, "/h", 0, "x");
  MemoryBuffer buffer;
  // The headers are given as b, a, so passing them on in the order written would fail the
  // comparison below.
  EXPECT_TRUE(buffer.RestApiGet("/h", HttpHeaders{{"b", "2"}, {"a", "1"}}, true));
  ServiceCall call = LastCall();
  EXPECT_EQ(3015, call.service);
  const std::vector<std::pair<std::string, std::string>> expected = {{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(expected, call.headers);
  EXPECT_EQ(1, call.afterPlugins);

  // With headers the flag travels inside the request, as 1 or 0 in afterPlugins. Only 3015 has an
  // answer for this path, so a true result shows that the service stays the same without plug-ins.
  EXPECT_TRUE(buffer.RestApiGet("/h", HttpHeaders(), false));
  call = LastCall();
  EXPECT_TRUE(call.headers.empty());
  // Without headers the record carries null arrays, not pointers to arrays of length 0.
  EXPECT_TRUE(call.nullHeaderArrays);
  EXPECT_EQ(0, call.afterPlugins);
}

TEST_F(MemoryBufferTest, HttpCallsSendMethodBodyAndCredentials)
{
  // GET, POST and PUT share service 18, and the method number in the record, 1, 2 or 3, tells them
  // apart.
  host_->SetAnswer(18, "http://peer/x", 0, "ok");
  MemoryBuffer buffer;

  EXPECT_TRUE(buffer.HttpGet("http://peer/x", "", ""));
  ServiceCall call = LastCall();
  EXPECT_EQ(1, call.httpMethod);
  EXPECT_TRUE(call.hasTarget);
  // Empty credentials are sent as absent, not as empty texts.
  EXPECT_FALSE(call.hasUsername);
  EXPECT_FALSE(call.hasPassword);
  EXPECT_FALSE(call.hasBody);

  EXPECT_TRUE(buffer.HttpPost("http://peer/x", "payload", "user", "secret"));
  call = LastCall();
  EXPECT_EQ(2, call.httpMethod);
  EXPECT_EQ("payload", call.body);
  EXPECT_EQ("user", call.username);
  EXPECT_EQ("secret", call.password);

  // Body, user name and password are judged separately: the empty body and the empty password are
  // left out while the user name is still sent.
  EXPECT_TRUE(buffer.HttpPut("http://peer/x", "", "user", ""));
  call = LastCall();
  EXPECT_EQ(3, call.httpMethod);
  EXPECT_FALSE(call.hasBody);
  EXPECT_TRUE(call.hasUsername);
  EXPECT_FALSE(call.hasPassword);

  // An address without an answer counts as missing and gives false, as with the REST calls.
  EXPECT_FALSE(buffer.HttpGet("http://peer/unknown", "", ""));
}

TEST_F(MemoryBufferTest, BodiesBeyond32BitsAreRefusedBeforeTheServer)
{
  static const char byte = 'x';
  // This is 4294967296, the smallest size that no longer fits. Cut to 32 bits it would become 0,
  // and the server would be sent an empty body without any error. The value needs a 64-bit size_t.
  const size_t tooLarge = static_cast<size_t>(std::numeric_limits<uint32_t>::max()) + 1;

  MemoryBuffer buffer;
  // The size is checked before the body is read, so one byte stands for the whole body.
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { buffer.RestApiPost("/u", &byte, tooLarge, false); }));
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { buffer.RestApiPut("/u", &byte, tooLarge, false); }));

  const std::vector<LogEntry> expected = {{3, "Cannot handle body size > 4GB"},
                                          {3, "Cannot handle body size > 4GB"}};
  // One entry per refused call, and the same text for POST and PUT.
  EXPECT_EQ(expected, host_->GetLogs());
  EXPECT_EQ(2u, host_->GetCalls().size()) << "only the two log entries";
}

TEST_F(MemoryBufferTest, DicomServicesRaiseTheirFailures)
{
  host_->SetAnswer(3000, "instance", 0, "DICM");
  host_->SetAnswer(15, "/tmp/file", 0, "file bytes");
  host_->SetAnswer(23, "{\"PatientName\":\"A\"}", 0, "created");
  host_->SetAnswer(7003, "", 0, "query");

  MemoryBuffer buffer;
  std::string s;

  buffer.GetDicomInstance("instance");
  buffer.ToString(s);
  EXPECT_EQ("DICM", s);
  EXPECT_EQ(3000, LastCall().service);

  buffer.ReadFile("/tmp/file");
  buffer.ToString(s);
  EXPECT_EQ("file bytes", s);

  Json::Value tags;
  tags["PatientName"] = "A";
  buffer.CreateDicom(tags, VelkoraPluginCreateDicomFlags_GenerateIdentifiers);
  // The overload without an image passes a null handle, while the one called further down passes
  // the image through.
  EXPECT_EQ(nullptr, LastCall().handle);
  EXPECT_EQ(VelkoraPluginCreateDicomFlags_GenerateIdentifiers, LastCall().flags);
  buffer.ToString(s);
  EXPECT_EQ("created", s);

  // This address and the one for the query are made up. They are only passed on and compared, so
  // nothing may read through them.
  const VelkoraPluginImage* image = reinterpret_cast<const VelkoraPluginImage*>(0x1000);
  buffer.CreateDicom(tags, image, VelkoraPluginCreateDicomFlags_None);
  EXPECT_EQ(image, LastCall().handle);

  const VelkoraPluginWorklistQuery* query =
      reinterpret_cast<const VelkoraPluginWorklistQuery*>(0x2000);
  buffer.GetDicomQuery(query);
  EXPECT_EQ(query, LastCall().handle);
  EXPECT_FALSE(LastCall().hasBody) << "the middle fields stay null";
  buffer.ToString(s);
  EXPECT_EQ("query", s);

  // Not found is a failure for these services, not a false result.
  EXPECT_EQ(Velkora::ErrorCode_UnknownResource,
            GetRaisedCode([&] { buffer.GetDicomInstance("nope"); }));
  EXPECT_TRUE(buffer.IsEmpty());
  // The host's code 14 is raised unchanged, even though the error it names speaks of writing and
  // the call was a read.
  host_->SetAnswer(15, "/forbidden", 14);
  EXPECT_EQ(Velkora::ErrorCode_CannotWriteFile,
            GetRaisedCode([&] { buffer.ReadFile("/forbidden"); }));
}

TEST_F(MemoryBufferTest, ToJsonOnEmptyInvalidAndValidContents)
{
  // An answer of no bytes is a successful GET, but there is nothing to parse. ToJson reports that
  // as an internal error, and text that is present but malformed as a bad file format.
  host_->SetAnswer(3001, "/empty", 0, "");
  host_->SetAnswer(3001, "/bad", 0, "{not json");
  host_->SetAnswer(3001, "/good", 0, "{ \"a\" : [1, 2] }");

  MemoryBuffer buffer;
  Json::Value value;

  EXPECT_TRUE(buffer.RestApiGet("/empty", false));
  EXPECT_EQ(Velkora::ErrorCode_InternalError, GetRaisedCode([&] { buffer.ToJson(value); }));

  EXPECT_TRUE(buffer.RestApiGet("/bad", false));
  // ToJson logs before it raises, so the earlier calls are cleared to leave just the entry of the
  // next conversion.
  host_->ClearCalls();
  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat, GetRaisedCode([&] { buffer.ToJson(value); }));
  const std::vector<LogEntry> expected = {{3, "Cannot convert some memory buffer to JSON"}};
  EXPECT_EQ(expected, host_->GetLogs());

  EXPECT_TRUE(buffer.RestApiGet("/good", false));
  buffer.ToJson(value);
  EXPECT_EQ(2u, value["a"].size());
}

TEST_F(MemoryBufferTest, DicomToJsonParsesTheServersText)
{
  host_->SetAnswer(3000, "instance", 0, "DICM-bytes");
  // For service 21 the answer is looked up by the bytes sent. The JSON comes back only if the
  // buffer passes on exactly what GetDicomInstance stored in it.
  host_->SetAnswer(21, "DICM-bytes", 0, "{\"0010,0010\":\"A\"}");

  MemoryBuffer buffer;
  buffer.GetDicomInstance("instance");

  Json::Value value;
  buffer.DicomToJson(value, VelkoraPluginDicomToJsonFormat_Short,
                     VelkoraPluginDicomToJsonFlags_IncludePrivateTags, 256);
  EXPECT_EQ("A", value["0010,0010"].asString());

  // Format, flags and maximum length must arrive as given; the values differ from those of the
  // failing call below.
  ServiceCall call = LastCall();
  EXPECT_EQ(21, call.service);
  EXPECT_EQ("DICM-bytes", call.body);
  EXPECT_EQ(VelkoraPluginDicomToJsonFormat_Short, call.format);
  EXPECT_EQ(VelkoraPluginDicomToJsonFlags_IncludePrivateTags, call.flags);
  EXPECT_EQ(256u, call.maxStringLength);
  EXPECT_EQ("", call.text) << "no instance id";

  // The conversion service now fails with 15, but that code does not reach the caller. The failed
  // call yields no text, so the error raised and logged is the one for converting an empty buffer.
  host_->SetAnswer(21, "DICM-bytes", 15);
  host_->ClearCalls();
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode(
                [&]
                {
                  buffer.DicomToJson(value, VelkoraPluginDicomToJsonFormat_Full,
                                     VelkoraPluginDicomToJsonFlags_None, 0);
                }));
  const std::vector<LogEntry> expected = {{3, "Cannot convert an empty memory buffer to JSON"}};
  EXPECT_EQ(expected, host_->GetLogs());
}
