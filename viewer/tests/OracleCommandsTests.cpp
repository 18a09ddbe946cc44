// The commands and the browser requests built from them.
#include "Oracle/GetVelkoraImageCommand.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Oracle/HttpCommand.h"
#include "Oracle/OracleFetchRequest.h"
#include "Oracle/ReadFileCommand.h"
#include "Oracle/SleepOracleCommand.h"
#include "Oracle/VelkoraRestApiCommand.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // The value lets a test tell two attached payloads apart after a dynamic_cast back from the base
  // type.
  class Tag : public Velkora::IDynamicObject
  {
  public:
    int value;
    explicit Tag(int v) : value(v) {}
  };

  // Tests that read the captured error text through error_ run in this fixture; the plain TEST
  // cases check return values and raised codes alone.
  class OracleCommandsTest : public Velkora::TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST(OracleCommands, KindsAndDefaults)
{
  // A command built without any setter call is already complete enough to send. The timeout counts
  // in seconds: the same default of 600 turns up as 600000 ms in a request built further down.
  VelkoraRestApiCommand rest;
  EXPECT_EQ(IOracleCommand::Type_VelkoraRestApi, rest.GetKind());
  EXPECT_EQ(Velkora::HttpMethod_Get, rest.GetMethod());
  EXPECT_EQ("/", rest.GetUri());
  EXPECT_EQ(600u, rest.GetTimeout());
  EXPECT_TRUE(rest.GetCallerText().empty());

  GetVelkoraImageCommand image;
  EXPECT_EQ(IOracleCommand::Type_GetVelkoraImage, image.GetKind());
  EXPECT_EQ("/", image.GetUri());
  // The format getter answers Grayscale8 even when nothing was set, so its value alone can't tell
  // a default from a choice. Callers must ask HasExpectedPixelFormat() first.
  EXPECT_FALSE(image.HasExpectedPixelFormat());
  EXPECT_EQ(Velkora::PixelFormat_Grayscale8, image.GetExpectedPixelFormat());

  GetVelkoraWebViewerJpegCommand jpeg;
  EXPECT_EQ(IOracleCommand::Type_GetVelkoraWebViewerJpeg, jpeg.GetKind());
  EXPECT_EQ(95u, jpeg.GetQuality());
  EXPECT_EQ(0u, jpeg.GetFrame());
  EXPECT_EQ(Velkora::PixelFormat_Grayscale8, jpeg.GetExpectedPixelFormat());

  EXPECT_EQ(IOracleCommand::Type_Http, HttpCommand().GetKind());
  EXPECT_EQ(IOracleCommand::Type_Sleep, SleepOracleCommand(10).GetKind());
  EXPECT_EQ(IOracleCommand::Type_ReadFile, ReadFileCommand("a").GetKind());
}

TEST(OracleCommands, InstanceUris)
{
  // The pixel format decides the last part of the path, so asking for Grayscale16 from "ab12" ends
  // in image-uint16. SetInstanceUri also records the format as the expected one.
  const struct
  {
    Velkora::PixelFormat format;
    const char* uri;
  } cases[] = {
      {Velkora::PixelFormat_RGB24, "/instances/ab12/preview"},
      {Velkora::PixelFormat_Grayscale16, "/instances/ab12/image-uint16"},
      {Velkora::PixelFormat_SignedGrayscale16, "/instances/ab12/image-int16"},
  };
  for (const auto& c : cases)
  {
    GetVelkoraImageCommand command;
    command.SetInstanceUri("ab12", c.format);
    EXPECT_EQ(c.uri, command.GetUri());
    EXPECT_TRUE(command.HasExpectedPixelFormat());
    EXPECT_EQ(c.format, command.GetExpectedPixelFormat());
  }

  // Grayscale8 has no path of its own and is refused. The refusal must come before any member
  // changes: the URI stays "/" and no expected format is recorded, so a caught error leaves the
  // command as it was.
  GetVelkoraImageCommand refused;
  EXPECT_EQ(
      Velkora::ErrorCode_ParameterOutOfRange,
      GetRaisedCode([&] { refused.SetInstanceUri("ab12", Velkora::PixelFormat_Grayscale8); }));
  EXPECT_EQ("/", refused.GetUri());
  EXPECT_FALSE(refused.HasExpectedPixelFormat());

  GetVelkoraWebViewerJpegCommand jpeg;
  jpeg.SetInstance("ab12");
  jpeg.SetQuality(50);
  EXPECT_EQ("/web-viewer/instances/jpeg50-ab12_0", jpeg.GetUri());
  // Frame and quality changed after SetInstance still reach the URI, so the setters can be called
  // in any order. Quality 100 and frame 12 give jpeg100-ab12_12.
  jpeg.SetFrame(12);
  jpeg.SetQuality(100);
  EXPECT_EQ("/web-viewer/instances/jpeg100-ab12_12", jpeg.GetUri());
}

TEST_F(OracleCommandsTest, PayloadAndDuplicate)
{
  VelkoraRestApiCommand command;
  EXPECT_FALSE(command.HasPayload());
  // Reading a payload that was never attached is an error of call order, not a null result. The
  // log names the method and the failed condition, and both are part of what is checked here.
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { command.GetPayload(); }));
  EXPECT_NE(std::string::npos,
            error_.str().find("OracleCommandBase::GetPayload(): (!HasPayload())"));
  EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([&] { command.AttachPayload(nullptr); }));

  // The second payload replaces the first instead of being refused or queued, so the value read
  // back is 2. The test hands both objects over and deletes neither.
  command.AttachPayload(new Tag(1));
  command.AttachPayload(new Tag(2));
  EXPECT_EQ(2, dynamic_cast<Tag&>(command.GetPayload()).value);

  command.SetMethod(Velkora::HttpMethod_Post);
  command.SetUri("/tools/lookup");
  command.SetBody("1.2.3");
  command.SetHttpHeader("Accept", "application/json");
  command.SetTimeout(5);
  command.SetCallerText("Loader::Step");

  // Duplicate() returns a raw pointer that the caller must own, hence the unique_ptr. The copy
  // takes over all the request settings but not the payload, which stays with the original.
  std::unique_ptr<IOracleCommand> copy(command.Duplicate());
  const VelkoraRestApiCommand& rest = dynamic_cast<const VelkoraRestApiCommand&>(*copy);
  EXPECT_FALSE(rest.HasPayload());
  EXPECT_EQ(Velkora::HttpMethod_Post, rest.GetMethod());
  EXPECT_EQ("/tools/lookup", rest.GetUri());
  EXPECT_EQ("1.2.3", rest.GetBody());
  EXPECT_EQ("application/json", rest.GetHttpHeaders().at("Accept"));
  EXPECT_EQ(5u, rest.GetTimeout());
  EXPECT_EQ("Loader::Step", rest.GetCallerText());
  // Copying must not move the payload out of the source command.
  EXPECT_TRUE(command.HasPayload());

  GetVelkoraWebViewerJpegCommand jpeg;
  jpeg.SetInstance("x");
  jpeg.SetFrame(3);
  jpeg.SetQuality(90);
  jpeg.SetExpectedPixelFormat(Velkora::PixelFormat_SignedGrayscale16);
  jpeg.AttachPayload(new Tag(3));
  std::unique_ptr<IOracleCommand> jpegCopy(jpeg.Duplicate());
  EXPECT_FALSE(jpegCopy->HasPayload());
  // Comparing the URIs covers instance, quality and frame in one go, as all three are part of the
  // text: jpeg90-x_3 on both sides.
  EXPECT_EQ(jpeg.GetUri(), dynamic_cast<GetVelkoraWebViewerJpegCommand&>(*jpegCopy).GetUri());
  EXPECT_EQ(Velkora::PixelFormat_SignedGrayscale16,
            dynamic_cast<GetVelkoraWebViewerJpegCommand&>(*jpegCopy).GetExpectedPixelFormat());
}

TEST(OracleFetchRequest, UrlsMethodsBodiesAndTimeouts)
{
  VelkoraRestApiCommand rest;
  rest.SetUri("/series/x");
  rest.SetBody("sent with POST and PUT only");
  rest.SetTimeout(7);
  // The method is still the default GET, so the body set above is dropped. The 7 seconds become
  // 7000 ms.
  OracleFetchRequest get(rest, "..");
  EXPECT_EQ("../series/x", get.GetUrl());
  EXPECT_EQ("GET", get.GetMethod());
  EXPECT_EQ("", get.GetBody());
  EXPECT_EQ(7000ul, get.GetTimeoutMilliseconds());

  // Plain concatenation: no slash added or removed.
  EXPECT_EQ("http://h:8042/series/x", OracleFetchRequest(rest, "http://h:8042").GetUrl());
  EXPECT_EQ("..//series/x", OracleFetchRequest(rest, "../").GetUrl());

  // The same four methods are run through both command types that carry a body; hasBody says
  // whether the body text survives into the request or comes out empty.
  const struct
  {
    Velkora::HttpMethod method;
    const char* text;
    bool hasBody;
  } methods[] = {
      {Velkora::HttpMethod_Get, "GET", false},
      {Velkora::HttpMethod_Post, "POST", true},
      {Velkora::HttpMethod_Delete, "DELETE", false},
      {Velkora::HttpMethod_Put, "PUT", true},
  };
  for (const auto& m : methods)
  {
    // The request reads the command while it is built, so rest can be changed and reused on each
    // pass; the request named get above was made before this.
    rest.SetMethod(m.method);
    HttpCommand http;
    http.SetMethod(m.method);
    http.SetUrl("http://elsewhere/x");
    http.SetBody("http body");

    const OracleFetchRequest fromRest(rest, "..");
    EXPECT_EQ(m.text, fromRest.GetMethod());
    EXPECT_EQ(m.hasBody ? "sent with POST and PUT only" : "", fromRest.GetBody());

    const OracleFetchRequest fromHttp(http, "..");
    EXPECT_EQ(m.text, fromHttp.GetMethod());
    EXPECT_EQ(m.hasBody ? "http body" : "", fromHttp.GetBody());
    // An HttpCommand holds a full URL, so the ".." base is not put in front of it, unlike the REST
    // commands.
    EXPECT_EQ("http://elsewhere/x", fromHttp.GetUrl());
  }

  // The value 4 matches none of the four methods in the table. Building the request raises an
  // error rather than falling back to GET.
  rest.SetMethod(static_cast<Velkora::HttpMethod>(4));
  EXPECT_EQ(Velkora::ErrorCode_NotImplemented,
            GetRaisedCode([&] { OracleFetchRequest(rest, ".."); }));

  GetVelkoraImageCommand image;
  image.SetInstanceUri("i", Velkora::PixelFormat_Grayscale16);
  EXPECT_EQ("../instances/i/image-uint16", OracleFetchRequest(image, "..").GetUrl());
  // No timeout was set, so this is the default of 600 seconds times 1000.
  EXPECT_EQ(600000ul, OracleFetchRequest(image, "..").GetTimeoutMilliseconds());

  GetVelkoraWebViewerJpegCommand jpeg;
  jpeg.SetInstance("i");
  jpeg.SetQuality(50);
  EXPECT_EQ("../web-viewer/instances/jpeg50-i_0", OracleFetchRequest(jpeg, "..").GetUrl());
  EXPECT_EQ("GET", OracleFetchRequest(jpeg, "..").GetMethod());
}

TEST(OracleFetchRequest, AcceptEncodingIsNeverSent)
{
  GetVelkoraImageCommand image;
  // Two spellings of the same header are set, because names that differ in case are separate
  // entries in the command. Both must be dropped, which takes a comparison that ignores case: four
  // headers go in and two remain.
  image.SetHttpHeader("Accept-Encoding", "gzip");
  image.SetHttpHeader("ACCEPT-ENCODING", "br");
  image.SetHttpHeader("Accept", "image/x-portable-arbitrarymap");
  image.SetHttpHeader("X-Custom", "Value With Case");
  const OracleFetchRequest request(image, "..");
  // An ASSERT, since the indexed reads below would run past the end of a shorter list.
  ASSERT_EQ(2u, request.GetHeaders().size());
  EXPECT_EQ("Accept", request.GetHeaders()[0].first);
  EXPECT_EQ("image/x-portable-arbitrarymap", request.GetHeaders()[0].second);
  EXPECT_EQ("X-Custom", request.GetHeaders()[1].first);
  // Ignoring case applies to the comparison only; names and values that are kept go out unchanged.
  EXPECT_EQ("Value With Case", request.GetHeaders()[1].second);
}

TEST_F(OracleCommandsTest, KindsThatAreNoRequestAreRefused)
{
  // A command that reports whatever kind it is given and has no URI or method. The refusal
  // therefore has to rest on GetKind() alone, before any cast to a concrete command type.
  class Other : public OracleCommandBase
  {
    Type type_;

  public:
    explicit Other(Type type) : type_(type) {}
    Type GetKind() const override { return type_; }
    IOracleCommand* Duplicate() const override { return new Other(type_); }
  };

  // Caught by hand because the details text is checked as well as the code. FAIL() covers the case
  // where nothing is raised.
  try
  {
    OracleFetchRequest(Other(IOracleCommand::Type_ParseDicomFile), "..");
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_NotImplemented, e.GetErrorCode());
    EXPECT_STREQ("DCMTK must be enabled to parse DICOM files", e.GetDetails());
  }

  // The last entry is a bare number, to show that an unknown kind gets the same refusal as the
  // named ones, with its number at the end of the message.
  for (IOracleCommand::Type type :
       {IOracleCommand::Type_ReadFile, IOracleCommand::Type_Custom, IOracleCommand::Type_Sleep,
        static_cast<IOracleCommand::Type>(42)})
  {
    // Without clearing, the search could match the text left by an earlier pass.
    error_.str("");
    EXPECT_EQ(Velkora::ErrorCode_NotImplemented,
              GetRaisedCode([&] { OracleFetchRequest(Other(type), ".."); }));
    EXPECT_NE(std::string::npos,
              error_.str().find("Command type not implemented by the WebAssembly Oracle (in "
                                "Schedule): " +
                                std::to_string(static_cast<int>(type))));
  }
}
