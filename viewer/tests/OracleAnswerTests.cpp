// Decoding of the answers: response headers, images (PAM, PNG, JPEG), web-viewer JPEG answers
// with their stretched values, and the messages the oracle emits for them.
#include "Oracle/GetVelkoraImageCommand.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Oracle/HttpCommand.h"
#include "Oracle/OracleAnswerProcessor.h"
#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/RequestFailure.h"
#include "Oracle/StretchTable.h"
#include "Oracle/VelkoraRestApiCommand.h"

#include "Images/Image.h"
#include "Images/ImageProcessing.h"
#include "Images/JpegReader.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Images/tests/ImageTestHelpers.h"
#include "Toolbox/Toolbox.h"

#include "support/StretchRanges.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace VelkoraKrale;
using Velkora::Image;
using Velkora::ImageAccessor;
using Velkora::ImageTestHelpers::GetPixel;
using Velkora::ImageTestHelpers::SetPixel;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // What the oracle emitted, copied out of the message while it lived.
  class RecordingEmitter : public IMessageEmitter
  {
  public:
    int count = 0;
    // Tells which branch of EmitMessage ran last. The fields a branch does not set keep the values
    // of earlier messages, so tests check type before they read the others.
    std::string type;
    Velkora::ErrorCode error = Velkora::ErrorCode_Success;
    std::string details;
    std::string body;
    IOracleCommand::HttpHeaders headers;
    // Null until a first image or JPEG answer arrives; later failures leave the previous image in
    // place.
    std::unique_ptr<Image> image;
    Velkora::MimeType mime = Velkora::MimeType_Binary;
    // Points to the test's own command and is meant for comparing addresses only, as the command
    // may already be destroyed.
    const IOracleCommand* command = nullptr;

    // Finds the concrete message by trying each dynamic_cast in turn and ignores the receiver. A
    // message of another type only raises the count and leaves type as it was.
    void EmitMessage(const std::weak_ptr<IObserver>&, const IMessage& message) override
    {
      count++;
      if (auto rest = dynamic_cast<const VelkoraRestApiCommand::SuccessMessage*>(&message))
      {
        type = "rest";
        body = rest->GetAnswer();
        headers = rest->GetAnswerHeaders();
        command = &rest->GetSource();
      }
      else if (auto http = dynamic_cast<const HttpCommand::SuccessMessage*>(&message))
      {
        type = "http";
        body = http->GetAnswer();
        headers = http->GetAnswerHeaders();
        command = &http->GetSource();
      }
      else if (auto png = dynamic_cast<const GetVelkoraImageCommand::SuccessMessage*>(&message))
      {
        type = "image";
        // The message owns its image only for the duration of this call, so a deep copy is kept
        // for the checks that follow.
        image = Image::Clone(png->GetImage());
        mime = png->GetMimeType();
        command = &png->GetSource();
      }
      else if (auto jpeg =
                   dynamic_cast<const GetVelkoraWebViewerJpegCommand::SuccessMessage*>(&message))
      {
        type = "jpeg";
        image = Image::Clone(jpeg->GetImage());
        command = &jpeg->GetSource();
      }
      else if (auto failure = dynamic_cast<const OracleCommandExceptionMessage*>(&message))
      {
        type = "exception";
        error = failure->GetException().GetErrorCode();
        details = failure->GetException().GetDetails();
        command = &failure->GetSource();
      }
    }
  };

  class OracleAnswerTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    RecordingEmitter emitter_;
    // An empty receiver: ProcessSuccess and ProcessFailure need one to pass on, and
    // RecordingEmitter does not look at it.
    std::weak_ptr<IObserver> nobody_;

    // Takes the same path as a real answer: the raw header text is parsed first, then the body is
    // decoded according to the command and those headers. The outcome, success or failure, is read
    // from emitter_.
    void Answer(const IOracleCommand& command, const std::string& body, const std::string& headers)
    {
      IOracleCommand::HttpHeaders parsed;
      OracleAnswerProcessor::ParseResponseHeaders(parsed, headers);
      OracleAnswerProcessor::ProcessSuccess(emitter_, nobody_, command, body, parsed);
    }
  };

  std::unique_ptr<Image> MakeGray16(unsigned int width, unsigned int height)
  {
    std::unique_ptr<Image> image(new Image(Velkora::PixelFormat_Grayscale16, width, height));
    for (unsigned int y = 0; y < height; y++)
    {
      for (unsigned int x = 0; x < width; x++)
      {
        // Each pixel tells its own position: (1, 2) holds 1000 x 2 + 7 x 1 = 2007. Values above
        // 255 use both bytes, so a swapped or lost byte would show.
        SetPixel<uint16_t>(*image, x, y, static_cast<uint16_t>(1000 * y + 7 * x));
      }
    }
    return image;
  }

  // Uniform 8 x 8 blocks of the given values side by side: a JPEG keeps them exactly.
  std::unique_ptr<Image> MakeBlocks(const std::vector<uint8_t>& values)
  {
    // Three values give a 24 x 8 image: columns 0 to 7 hold the first, 8 to 15 the second and 16
    // to 23 the third. The blocks line up with the 8 x 8 blocks JPEG encodes, so no block mixes
    // two values.
    std::unique_ptr<Image> image(new Image(Velkora::PixelFormat_Grayscale8,
                                           8 * static_cast<unsigned int>(values.size()), 8));
    for (unsigned int y = 0; y < 8; y++)
    {
      for (unsigned int x = 0; x < image->GetWidth(); x++)
      {
        SetPixel<uint8_t>(*image, x, y, values[x / 8]);
      }
    }
    return image;
  }

  std::string Base64(const std::string& data)
  {
    std::string result;
    Velkora::Toolbox::EncodeBase64(result, data);
    return result;
  }

  // Builds an answer with the three fields that are always needed. The extra text is pasted in
  // just before the closing braces, so it must be empty or start with a comma, such as
  // ,"IsSigned":false.
  std::string MakeWebViewerAnswer(const std::string& jpeg, bool stretched, const std::string& extra)
  {
    return "{\"Velkora\":{\"PixelData\":\"" + Base64(jpeg) +
           "\",\"Stretched\":" + (stretched ? "true" : "false") + ",\"Compression\":\"Jpeg\"" +
           extra + "}}";
  }

  // The computation the table of Stretch must reproduce, pixel by pixel.
  std::unique_ptr<Image> StretchPerPixel(const ImageAccessor& gray8, Velkora::PixelFormat format,
                                         int32_t low, int32_t high)
  {
    std::unique_ptr<Image> target(new Image(format, gray8.GetWidth(), gray8.GetHeight()));
    Velkora::ConvertImage(*target, gray8);
    // Spreads the 255 steps of a byte over the range: -1000 to 3000 gives 4000 / 255, about 15.69
    // per step.
    const float scaling = static_cast<float>(high - low) / 255.0f;
    // A flat range has a scaling of 0, and the offset below would divide by it. The converted
    // values are then left as they are.
    if (std::abs(scaling) > 1.19209e-06f)
    {
      // The offset is added before scaling, so low is divided by the scaling first. For -1000 to
      // 3000 it is -63.75, and the value 128 becomes 64.25 x 15.686 = 1007.8, stored as 1008.
      Velkora::ShiftScaleImage(*target, static_cast<float>(low) / scaling, scaling, true);
    }
    return target;
  }
} // namespace

TEST(OracleAnswerProcessor, ResponseHeaders)
{
  IOracleCommand::HttpHeaders headers;
  headers["stale"] = "gone";
  // Each line is split at its first colon, so the one inside the file name survives, and blanks
  // around names and values are trimmed. The line without a colon is dropped, a repeated name
  // keeps its last value, and the last line needs no line end. That leaves five entries, the stale
  // one being cleared first.
  OracleAnswerProcessor::ParseResponseHeaders(
      headers, "Content-Type: image/png\r\ncontent-disposition:  filename=\"a:b.png\" \r\n"
               "no colon here\r\nX-Twice: 1\r\nX-Twice: 2\r\n : empty name\r\nLast:final");
  EXPECT_EQ(5u, headers.size());
  EXPECT_EQ("image/png", headers["Content-Type"]);
  EXPECT_EQ("filename=\"a:b.png\"", headers["content-disposition"]);
  EXPECT_EQ("2", headers["X-Twice"]);
  // A line starting with a colon is not dropped: its trimmed name is the empty string.
  EXPECT_EQ("empty name", headers[""]);
  EXPECT_EQ("final", headers["Last"]);

  OracleAnswerProcessor::ParseResponseHeaders(headers, "");
  EXPECT_TRUE(headers.empty());
}

TEST_F(OracleAnswerTest, ImagesByContentType)
{
  const std::unique_ptr<Image> gray16 = MakeGray16(5, 3);
  const std::string png = Velkora::ImageTestEncoders::EncodePng(*gray16);
  const std::string pam = Velkora::ImageTestEncoders::EncodePam(*gray16);
  const std::unique_ptr<Image> blocks = MakeBlocks({0, 255});
  // JPEG holds 8-bit samples here, so this body comes from a grayscale image of its own and not
  // from the 16-bit one.
  const std::string jpeg = Velkora::ImageTestEncoders::EncodeJpeg(*blocks, 95);

  const struct
  {
    const std::string* body;
    const char* contentType;
    Velkora::MimeType mime;
    Velkora::PixelFormat format;
  } cases[] = {
      {&png, "image/png", Velkora::MimeType_Png, Velkora::PixelFormat_Grayscale16},
      {&pam, "image/x-portable-arbitrarymap", Velkora::MimeType_Pam,
       Velkora::PixelFormat_Grayscale16},
      {&jpeg, "image/jpeg", Velkora::MimeType_Jpeg, Velkora::PixelFormat_Grayscale8},
      {&jpeg, "image/jpg", Velkora::MimeType_Jpeg, Velkora::PixelFormat_Grayscale8},
  };
  // The MIME type is taken from the header, and image/jpg is accepted as another name for
  // image/jpeg. A fresh command has no expected format, so the decoded format is reported as it
  // is.
  for (const auto& c : cases)
  {
    GetVelkoraImageCommand command;
    Answer(command, *c.body, std::string("Content-Type: ") + c.contentType + "\r\n");
    // Must stop the test on failure, because the image pointer is dereferenced a few lines below.
    ASSERT_EQ("image", emitter_.type) << c.contentType;
    EXPECT_EQ(&command, emitter_.command);
    EXPECT_EQ(c.mime, emitter_.mime);
    EXPECT_EQ(c.format, emitter_.image->GetFormat());
  }

  // The 16-bit pixels come through unchanged.
  GetVelkoraImageCommand command;
  // The header name is in lower case and has no line end; it must still be found.
  Answer(command, png, "content-type: image/png");
  EXPECT_EQ(2007, GetPixel<uint16_t>(*emitter_.image, 1, 2));
}

TEST_F(OracleAnswerTest, ExpectedFormats)
{
  // A failed decoding is logged at info level, so without this the search in info_ at the end
  // would find nothing.
  Velkora::Logging::EnableInfoLevel(true);
  const std::unique_ptr<Image> gray16 = MakeGray16(4, 2);
  const std::string pam = Velkora::ImageTestEncoders::EncodePam(*gray16);

  // PAM has no signed samples: unsigned ones stand for the expected signed ones, bytes unchanged.
  GetVelkoraImageCommand signedCommand;
  // The second argument is the format the decoded image must have.
  signedCommand.SetInstanceUri("x", Velkora::PixelFormat_SignedGrayscale16);
  Answer(signedCommand, pam, "Content-Type: image/x-portable-arbitrarymap");
  ASSERT_EQ("image", emitter_.type);
  EXPECT_EQ(Velkora::PixelFormat_SignedGrayscale16, emitter_.image->GetFormat());
  // Row 1, column 1 holds 1000 + 7; such small values read the same as signed or unsigned.
  EXPECT_EQ(1007, GetPixel<int16_t>(*emitter_.image, 1, 1));

  GetVelkoraImageCommand rgb;
  // Relabelling works only between the two 16-bit grayscale formats. A grayscale image cannot
  // stand for RGB24, so this is refused instead of converted.
  rgb.SetInstanceUri("x", Velkora::PixelFormat_RGB24);
  Answer(rgb, pam, "Content-Type: image/x-portable-arbitrarymap");
  EXPECT_EQ("exception", emitter_.type);
  EXPECT_EQ(Velkora::ErrorCode_IncompatibleImageFormat, emitter_.error);
  EXPECT_NE(std::string::npos,
            info_.str().find("Error while processing a fetch answer in the oracle: "));
}

TEST_F(OracleAnswerTest, ImageFailures)
{
  const std::unique_ptr<Image> gray16 = MakeGray16(2, 2);
  const std::string png = Velkora::ImageTestEncoders::EncodePng(*gray16);
  Velkora::Logging::EnableInfoLevel(true);

  // The body is the same valid PNG in each case, so only the headers decide the outcome. Null
  // details mean that the text is not checked, as it comes from the JPEG decoder, which is given
  // PNG bytes. With no Content-Type at all, the answer counts as application/octet-stream.
  const struct
  {
    const char* headers;
    Velkora::ErrorCode error;
    const char* details;
  } cases[] = {
      {"Content-Type: text/plain", Velkora::ErrorCode_NetworkProtocol,
       "Unsupported HTTP Content-Type for an image: text/plain"},
      {"", Velkora::ErrorCode_NetworkProtocol,
       "Unsupported HTTP Content-Type for an image: application/octet-stream"},
      // A value with parameters does not name a known type.
      {"Content-Type: image/png; charset=binary", Velkora::ErrorCode_ParameterOutOfRange, ""},
      {"Content-Type: image/png\r\n Content-Disposition : filename=\"unsupported.png\"\r\n",
       Velkora::ErrorCode_IncompatibleImageFormat, "Velkora cannot decode this image"},
      {"Content-Type: image/jpeg", Velkora::ErrorCode_InternalError, nullptr},
  };
  for (const auto& c : cases)
  {
    // Cleared so that each case must write its own log line.
    info_.str("");
    GetVelkoraImageCommand command;
    Answer(command, png, c.headers);
    ASSERT_EQ("exception", emitter_.type) << c.headers;
    EXPECT_EQ(&command, emitter_.command);
    EXPECT_EQ(c.error, emitter_.error) << c.headers;
    if (c.details != nullptr)
    {
      EXPECT_EQ(c.details, emitter_.details);
    }
    EXPECT_NE(std::string::npos,
              info_.str().find("Error while processing a fetch answer in the oracle: "));
  }

  // Another placeholder name is a normal image.
  GetVelkoraImageCommand command;
  // The file name is compared in full: only unsupported.png marks the picture as a placeholder for
  // an image that could not be decoded.
  Answer(command, png, "Content-Type: image/png\r\nContent-Disposition: filename=\"x.png\"");
  EXPECT_EQ("image", emitter_.type);
}

TEST_F(OracleAnswerTest, RestAndHttpAnswersKeepBinaryBodies)
{
  const std::string binary("a\0b\xff", 4);
  VelkoraRestApiCommand rest;
  Answer(rest, binary, "Content-Type: application/octet-stream\r\n");
  ASSERT_EQ("rest", emitter_.type);
  EXPECT_EQ(binary, emitter_.body);
  EXPECT_EQ("application/octet-stream", emitter_.headers["Content-Type"]);
  EXPECT_EQ(&rest, emitter_.command);

  HttpCommand http;
  Answer(http, binary, "");
  ASSERT_EQ("http", emitter_.type);
  EXPECT_EQ(binary, emitter_.body);

  OracleAnswerProcessor::ProcessFailure(emitter_, nobody_, http, 404);
  EXPECT_EQ("exception", emitter_.type);
  EXPECT_EQ(Velkora::ErrorCode_NetworkProtocol, emitter_.error);
  EXPECT_EQ("", emitter_.details);
  EXPECT_EQ(&http, emitter_.command);
}

TEST(VelkoraRestApiCommand, JsonBody)
{
  VelkoraRestApiCommand command;
  const IOracleCommand::HttpHeaders headers;
  const std::string good = "{\"a\": [1, 2]}";
  Json::Value json;
  VelkoraRestApiCommand::SuccessMessage(command, headers, good).ParseJsonBody(json);
  EXPECT_EQ(2, json["a"][1].asInt());

  // An empty body, a truncated object, a missing value and a byte that starts no JSON value must
  // each raise the same error instead of leaving a half-filled result.
  for (const char* bad : {"", "{", "{\"a\": }", "\xff"})
  {
    const std::string body(bad);
    EXPECT_EQ(
        Velkora::ErrorCode_BadFileFormat,
        GetRaisedCode(
            [&] {
              VelkoraRestApiCommand::SuccessMessage(command, headers, body).ParseJsonBody(json);
            }));
  }
}

TEST_F(OracleAnswerTest, StretchedJpegMapsZeroToLowAnd255ToHigh)
{
  // Full quality and uniform blocks bring 0, 255 and 128 back exactly, so the stretched values can
  // be compared without a tolerance.
  const std::string jpeg = Velkora::ImageTestEncoders::EncodeJpeg(*MakeBlocks({0, 255, 128}), 100);

  GetVelkoraWebViewerJpegCommand command;
  command.SetExpectedPixelFormat(Velkora::PixelFormat_SignedGrayscale16);
  Answer(command, MakeWebViewerAnswer(jpeg, true, ",\"StretchLow\":-1000,\"StretchHigh\":3000"),
         "Content-Type: application/json");
  ASSERT_EQ("jpeg", emitter_.type);
  EXPECT_EQ(&command, emitter_.command);
  ASSERT_EQ(Velkora::PixelFormat_SignedGrayscale16, emitter_.image->GetFormat());
  EXPECT_EQ(24u, emitter_.image->GetWidth());
  // Columns 3, 11 and 19 lie inside the first, second and third block, which hold 0, 255 and 128.
  EXPECT_EQ(-1000, GetPixel<int16_t>(*emitter_.image, 3, 3));
  EXPECT_EQ(3000, GetPixel<int16_t>(*emitter_.image, 11, 3));
  EXPECT_EQ(1008, GetPixel<int16_t>(*emitter_.image, 19, 3)); // 128 x 4000 / 255 - 1000

  // A flat range keeps the JPEG's own values, widened.
  command.SetExpectedPixelFormat(Velkora::PixelFormat_Grayscale16);
  // The empty headers show that this command finds the format in the JSON body, not in a
  // Content-Type.
  Answer(command, MakeWebViewerAnswer(jpeg, true, ",\"StretchLow\":70,\"StretchHigh\":70"), "");
  ASSERT_EQ("jpeg", emitter_.type);
  EXPECT_EQ(0, GetPixel<uint16_t>(*emitter_.image, 0, 0));
  EXPECT_EQ(255, GetPixel<uint16_t>(*emitter_.image, 8, 0));
  EXPECT_EQ(128, GetPixel<uint16_t>(*emitter_.image, 16, 0));
}

TEST(GetVelkoraWebViewerJpegCommand, StretchGivesThePerPixelResults)
{
  // Every value, three times, in rows whose width leaves the vectorised form 16 values after its
  // blocks of 32, and a tail of 7 to the table.
  const unsigned int width = 256 * 3 + 16 + 7;
  Image values(Velkora::PixelFormat_Grayscale8, width, 2);
  for (unsigned int y = 0; y < 2; y++)
  {
    for (unsigned int x = 0; x < width; x++)
    {
      // The cast keeps the sum modulo 256. As 7 is odd, any 256 columns in a row contain each byte
      // value once. The second row starts at 85, so the same values fall in other positions of a
      // block.
      SetPixel<uint8_t>(values, x, y, static_cast<uint8_t>(x * 7 + 85 * y));
    }
  }

  typedef StretchRanges::Range Case;
  // Covers clamping at both ends, full and very narrow ranges, and flat ones. RGB24 appears only
  // with a flat range, where nothing is scaled; with a real range it is refused, as checked at the
  // end.
  std::vector<Case> cases = {
      {Velkora::PixelFormat_SignedGrayscale16, -1000, 3000},
      {Velkora::PixelFormat_SignedGrayscale16, -32768, 32767},
      {Velkora::PixelFormat_SignedGrayscale16, 0, 65535}, // clamped to 32767
      {Velkora::PixelFormat_Grayscale16, 0, 65535},
      {Velkora::PixelFormat_Grayscale16, -1024, 3071}, // negatives clamped to 0
      {Velkora::PixelFormat_Grayscale16, 17, 18},
      {Velkora::PixelFormat_Grayscale16, 5, 5},
      {Velkora::PixelFormat_Grayscale16, 40000, 65535},       // offsets beyond 32 bits
      {Velkora::PixelFormat_SignedGrayscale16, 40000, 65535}, // all clamped to 32767
      {Velkora::PixelFormat_Grayscale8, 10, 20},
      {Velkora::PixelFormat_Float32, -1000, 3000},
      {Velkora::PixelFormat_RGB24, 0, 0},
  };
  // And many ranges that a CT may have, where a faster form might round differently.
  StretchRanges::AppendCtRanges(cases, 7, 400);

  for (const Case& c : cases)
  {
    const std::unique_ptr<ImageAccessor> fast =
        GetVelkoraWebViewerJpegCommand::Stretch(values, c.format, c.low, c.high);
    const std::unique_ptr<Image> expected = StretchPerPixel(values, c.format, c.low, c.high);
    // Checked before the bytes, because the comparison below takes its length from the expected
    // image's format.
    ASSERT_EQ(c.format, fast->GetFormat());
    for (unsigned int y = 0; y < 2; y++)
    {
      // Compares the bytes, so even Float32 results must match to the last bit. It goes row by row
      // because rows may be padded, and padding bytes have no defined value.
      ASSERT_EQ(0, memcmp(expected->GetConstRow(y), fast->GetConstRow(y),
                          width * expected->GetBytesPerPixel()))
          << c.format << " " << c.low << " " << c.high;
    }
  }

  // The source must be 8-bit grayscale; a colour source is an incompatible image, whatever the
  // target format.
  Image rgb(Velkora::PixelFormat_RGB24, 2, 2);
  EXPECT_EQ(Velkora::ErrorCode_IncompatibleImageFormat,
            GetRaisedCode(
                [&] {
                  GetVelkoraWebViewerJpegCommand::Stretch(rgb, Velkora::PixelFormat_Grayscale16, 0,
                                                          1);
                }));
  EXPECT_EQ(Velkora::ErrorCode_NotImplemented, GetRaisedCode(
                                                   [&] {
                                                     GetVelkoraWebViewerJpegCommand::Stretch(
                                                         values, Velkora::PixelFormat_RGB24, 0, 10);
                                                   }));
}

#if defined(__SSE2__)
// Compiled only where SSE2 is available. The per-pixel test would still pass if these ranges fell
// back to the table, so the choice of the fast form is checked here.
TEST(StretchTable, CtRangesAreVectorised)
{
  for (const auto& range : {std::make_pair(-1000, 3000), std::make_pair(-1024, 3071),
                            std::make_pair(0, 4095), std::make_pair(-32768, 32767)})
  {
    EXPECT_TRUE(StretchTable(Velkora::PixelFormat_SignedGrayscale16, range.first, range.second)
                    .IsVectorised())
        << range.first << " " << range.second;
  }
  EXPECT_FALSE(StretchTable(Velkora::PixelFormat_Float32, -1000, 3000).IsVectorised());
  // A flat range has nothing to scale, so no vectorised form is set up for it.
  EXPECT_FALSE(StretchTable(Velkora::PixelFormat_SignedGrayscale16, 5, 5).IsVectorised());
}
#endif

TEST(GetVelkoraWebViewerJpegCommand, StretchRanges)
{
  const std::string jpeg = Velkora::ImageTestEncoders::EncodeJpeg(*MakeBlocks({0, 255}), 100);
  GetVelkoraWebViewerJpegCommand command;
  command.SetExpectedPixelFormat(Velkora::PixelFormat_SignedGrayscale16);

  // Low may go down to -32768 and high up to 65535, but a negative low limits high to 32767, since
  // no 16-bit type holds both -1 and 32768. The pair 4294967296 and 4294967297 would become 0 and
  // 1 if cut to 32 bits. 1.0 is refused as well: the value must be written as an integer.
  const struct
  {
    const char* range;
    Velkora::ErrorCode error;
  } cases[] = {
      {",\"StretchLow\":-32768,\"StretchHigh\":32767", Velkora::ErrorCode_Success},
      {",\"StretchLow\":0,\"StretchHigh\":65535", Velkora::ErrorCode_Success},
      {",\"StretchLow\":0,\"StretchHigh\":0", Velkora::ErrorCode_Success},
      // A reversed pair would invert the image.
      {",\"StretchLow\":3000,\"StretchHigh\":-1000", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":-32769,\"StretchHigh\":0", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":0,\"StretchHigh\":65536", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":-1,\"StretchHigh\":32768", Velkora::ErrorCode_BadFileFormat},
      // Beyond 32 bits: not truncated into a plausible range.
      {",\"StretchLow\":4294967296,\"StretchHigh\":4294967297", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":-4294967296,\"StretchHigh\":10", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":1.5,\"StretchHigh\":10", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":1.0,\"StretchHigh\":10", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":\"1\",\"StretchHigh\":10", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchHigh\":10", Velkora::ErrorCode_BadFileFormat},
      {",\"StretchLow\":0", Velkora::ErrorCode_BadFileFormat},
      {"", Velkora::ErrorCode_BadFileFormat},
  };
  for (const auto& c : cases)
  {
    // GetRaisedCode gives ErrorCode_Success when nothing is thrown, so accepted and refused ranges
    // share one check. The stretched flag is true, which makes both bounds mandatory.
    EXPECT_EQ(c.error, GetRaisedCode(
                           [&] { command.DecodeAnswer(MakeWebViewerAnswer(jpeg, true, c.range)); }))
        << c.range;
  }
}

TEST(GetVelkoraWebViewerJpegCommand, MalformedAnswers)
{
  const std::string jpeg = Velkora::ImageTestEncoders::EncodeJpeg(*MakeBlocks({9}), 90);
  const std::string data = Base64(jpeg);
  GetVelkoraWebViewerJpegCommand command;

  // Missing fields and fields of the wrong type are format errors: Stretched must be a boolean, so
  // 0 is refused. "#" is not Base64, while "AAAA" decodes to three zero bytes and fails only
  // later, in the JPEG reader, with another code. IsSigned may be absent but must be a boolean if
  // present.
  const struct
  {
    std::string answer;
    Velkora::ErrorCode error;
  } cases[] = {
      {"", Velkora::ErrorCode_BadFileFormat},
      {"[1]", Velkora::ErrorCode_BadFileFormat},
      {"{}", Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\": 1}", Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"Stretched\":false,\"Compression\":\"Jpeg\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":1,\"Stretched\":false,\"Compression\":\"Jpeg\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"" + data + "\",\"Compression\":\"Jpeg\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"" + data + "\",\"Stretched\":0,\"Compression\":\"Jpeg\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"" + data + "\",\"Stretched\":false}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"" + data + "\",\"Stretched\":false,\"Compression\":\"Png\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"" + data +
           "\",\"Stretched\":false,\"Compression\":\"Jpeg\",\"IsSigned\":\"no\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"#\",\"Stretched\":false,\"Compression\":\"Jpeg\"}}",
       Velkora::ErrorCode_BadFileFormat},
      {"{\"Velkora\":{\"PixelData\":\"AAAA\",\"Stretched\":false,\"Compression\":\"Jpeg\"}}",
       Velkora::ErrorCode_InternalError},
      {MakeWebViewerAnswer(jpeg, false, ",\"IsSigned\":false"), Velkora::ErrorCode_Success},
      {MakeWebViewerAnswer(jpeg, false, ""), Velkora::ErrorCode_Success},
  };
  for (const auto& c : cases)
  {
    // One command decodes all the answers in turn, so a failed decoding must not spoil the next
    // one; the valid answers come last.
    EXPECT_EQ(c.error, GetRaisedCode([&] { command.DecodeAnswer(c.answer); })) << c.answer;
  }
}

TEST(GetVelkoraWebViewerJpegCommand, FormatsOfTheJpeg)
{
  Image colour(Velkora::PixelFormat_RGB24, 8, 8);
  // A single colour is enough, because only the decoded format is checked and not the pixels.
  Velkora::SetImageColor(colour, 10, 200, 30, 255);
  const std::string rgb = Velkora::ImageTestEncoders::EncodeJpeg(colour, 90);
  const std::string gray = Velkora::ImageTestEncoders::EncodeJpeg(*MakeBlocks({9}), 90);
  const std::string range = ",\"StretchLow\":0,\"StretchHigh\":10";

  // A colour JPEG is accepted only when it is neither signed nor stretched and RGB24 is expected.
  // A grayscale JPEG stays 8-bit unless it is stretched: expecting Grayscale16 fails without a
  // range and succeeds with 0 to 10.
  const struct
  {
    const std::string* jpeg;
    bool stretched;
    std::string extra;
    Velkora::PixelFormat expected;
    Velkora::ErrorCode error;
  } cases[] = {
      {&rgb, false, "", Velkora::PixelFormat_RGB24, Velkora::ErrorCode_Success},
      {&rgb, false, ",\"IsSigned\":true", Velkora::PixelFormat_RGB24,
       Velkora::ErrorCode_IncompatibleImageFormat},
      {&rgb, true, range, Velkora::PixelFormat_RGB24, Velkora::ErrorCode_IncompatibleImageFormat},
      {&rgb, false, "", Velkora::PixelFormat_Grayscale8,
       Velkora::ErrorCode_IncompatibleImageFormat},
      {&gray, false, "", Velkora::PixelFormat_Grayscale8, Velkora::ErrorCode_Success},
      {&gray, false, "", Velkora::PixelFormat_Grayscale16,
       Velkora::ErrorCode_IncompatibleImageFormat},
      {&gray, false, "", Velkora::PixelFormat_RGB24, Velkora::ErrorCode_IncompatibleImageFormat},
      {&gray, true, range, Velkora::PixelFormat_Grayscale16, Velkora::ErrorCode_Success},
  };
  for (const auto& c : cases)
  {
    // Created anew for each case, so that an expected format cannot carry over from the one
    // before.
    GetVelkoraWebViewerJpegCommand command;
    command.SetExpectedPixelFormat(c.expected);
    const std::string answer = MakeWebViewerAnswer(*c.jpeg, c.stretched, c.extra);
    std::unique_ptr<ImageAccessor> image;
    // When decoding throws, the assignment does not take place and image stays null, so the format
    // is checked only for the cases that succeed.
    EXPECT_EQ(c.error, GetRaisedCode([&] { image = command.DecodeAnswer(answer); }))
        << c.expected << c.extra;
    if (image)
    {
      EXPECT_EQ(c.expected, image->GetFormat());
    }
  }
}

TEST(RequestFailure, SaysWhatWentWrongInWords)
{
  const struct
  {
    Velkora::VelkoraException error;
    const char* text;
  } cases[] = {
      {Velkora::VelkoraException(Velkora::ErrorCode_NetworkProtocol, Velkora::HttpStatus(0)),
       "server unreachable"},
      {Velkora::VelkoraException(Velkora::ErrorCode_NetworkProtocol,
                                 Velkora::HttpStatus_404_NotFound),
       "not on the server"},
      {Velkora::VelkoraException(Velkora::ErrorCode_NetworkProtocol,
                                 Velkora::HttpStatus_415_UnsupportedMediaType),
       "cannot be decoded"},
      {Velkora::VelkoraException(Velkora::ErrorCode_NetworkProtocol,
                                 Velkora::HttpStatus_500_InternalServerError),
       "server error (HTTP 500)"},
      {Velkora::VelkoraException(Velkora::ErrorCode_NetworkProtocol,
                                 Velkora::HttpStatus_403_Forbidden),
       "refused by the server (HTTP 403)"},
      // An answer that came but did not decode.
      {Velkora::VelkoraException(Velkora::ErrorCode_NetworkProtocol, "not a JPEG", false),
       "cannot be decoded"},
      {Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat), "cannot be decoded"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.text, RequestFailure::Describe(c.error));
  }
}
