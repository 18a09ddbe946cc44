// Tests of JpegReader: grayscale and colour, unsupported layouts, libjpeg's errors.
#include "Images/JpegReader.h"

#include "Images/Image.h"
#include "Images/ImageProcessing.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Images/tests/ImageTestHelpers.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Velkora;
using TestSupport::GetRaisedCode;

namespace
{
  std::unique_ptr<Image> MakeSmoothImage(PixelFormat format, unsigned int width,
                                         unsigned int height)
  {
    std::unique_ptr<Image> image(new Image(format, width, height));
    for (unsigned int y = 0; y < height; y++)
    {
      uint8_t* row = static_cast<uint8_t*>(image->GetRow(y));
      for (unsigned int x = 0; x < image->GetPitch(); x++)
      {
        row[x] = static_cast<uint8_t>((x + y) * 2);
      }
    }
    return image;
  }

  int MaxDifference(const ImageAccessor& a, const ImageAccessor& b)
  {
    int result = 0;
    for (unsigned int y = 0; y < a.GetHeight(); y++)
    {
      const uint8_t* ra = static_cast<const uint8_t*>(a.GetConstRow(y));
      const uint8_t* rb = static_cast<const uint8_t*>(b.GetConstRow(y));
      for (unsigned int x = 0; x < a.GetWidth() * a.GetBytesPerPixel(); x++)
      {
        result = std::max(result, std::abs(int(ra[x]) - int(rb[x])));
      }
    }
    return result;
  }

  std::string MessageOf(const std::string& content)
  {
    JpegReader reader;
    try
    {
      reader.ReadFromMemory(content);
    }
    catch (const VelkoraException& e)
    {
      EXPECT_EQ(ErrorCode_InternalError, e.GetErrorCode());
      return e.GetDetails();
    }
    return "";
  }
} // namespace

TEST(JpegReader, DecodesGrayscaleAndColour)
{
  struct Case
  {
    PixelFormat format;
    bool progressive;
    unsigned int width, height;
  };
  const Case cases[] = {
      {PixelFormat_Grayscale8, false, 33, 17},
      {PixelFormat_Grayscale8, true, 16, 16},
      {PixelFormat_RGB24, false, 31, 9},
      {PixelFormat_RGB24, true, 1, 1},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<Image> image = MakeSmoothImage(c.format, c.width, c.height);
    JpegReader reader;
    reader.ReadFromMemory(ImageTestEncoders::EncodeJpeg(*image, 100, c.progressive));
    ASSERT_EQ(c.format, reader.GetFormat());
    EXPECT_EQ(c.width, reader.GetWidth());
    EXPECT_EQ(c.height, reader.GetHeight());
    EXPECT_EQ(c.width * GetBytesPerPixel(c.format), reader.GetPitch());
    EXPECT_FALSE(reader.IsReadOnly());
    EXPECT_LE(MaxDifference(*image, reader), 8); // Lossy, at quality 100
  }
}

TEST(JpegReader, CmykIsNotImplemented)
{
  JpegReader reader;
  EXPECT_EQ(ErrorCode_NotImplemented,
            GetRaisedCode([&] { reader.ReadFromMemory(ImageTestEncoders::EncodeCmykJpeg(8, 8)); }));
  EXPECT_EQ(0u, reader.GetWidth());
}

TEST(JpegReader, LibjpegErrorsBecomeInternalErrors)
{
  std::unique_ptr<Image> image = MakeSmoothImage(PixelFormat_RGB24, 64, 48);
  const std::string jpeg = ImageTestEncoders::EncodeJpeg(*image, 90);

  struct Case
  {
    const char* what;
    std::string content;
    const char* message; // libjpeg's own text, after "Error during JPEG decoding: "
  };
  const Case cases[] = {
      {"empty", "", "Empty input file"},
      {"not a JPEG", "GIF89a......", "Not a JPEG file: starts with 0x47 0x49"},
      {"start marker only", jpeg.substr(0, 2), nullptr},
      {"truncated header", jpeg.substr(0, 100), nullptr},
      // Without its last half, libjpeg would only warn and fill the image with gray.
      {"truncated data", jpeg.substr(0, jpeg.size() / 2), "Premature end of JPEG file"},
      {"without its end marker", jpeg.substr(0, jpeg.size() - 2), "Premature end of JPEG file"},
  };
  for (const Case& c : cases)
  {
    const std::string details = MessageOf(c.content);
    const std::string prefix = "Error during JPEG decoding: ";
    ASSERT_EQ(0u, details.compare(0, prefix.size(), prefix)) << c.what << ": " << details;
    if (c.message != nullptr)
    {
      EXPECT_EQ(prefix + c.message, details) << c.what;
    }
    EXPECT_GT(details.size(), prefix.size()) << c.what;
  }
}

TEST(JpegReader, CorruptedDataIsRefused)
{
  std::unique_ptr<Image> image = MakeSmoothImage(PixelFormat_Grayscale8, 64, 64);
  const std::string jpeg = ImageTestEncoders::EncodeJpeg(*image, 90);
  // Every position from the frame header on gets flipped in turn: each run must decode or be
  // refused cleanly (AddressSanitizer and the leak checker watch the rest).
  unsigned int refused = 0;
  for (size_t i = 2; i < jpeg.size(); i += 7)
  {
    std::string damaged = jpeg;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    JpegReader reader;
    const ErrorCode code = GetRaisedCode([&] { reader.ReadFromMemory(damaged); });
    EXPECT_TRUE(code == ErrorCode_Success || code == ErrorCode_InternalError ||
                code == ErrorCode_NotImplemented)
        << i << " " << code;
    if (code == ErrorCode_Success)
    {
      EXPECT_EQ(reader.GetWidth() * reader.GetBytesPerPixel(), reader.GetPitch());
    }
    else
    {
      refused++;
      EXPECT_EQ(nullptr, reader.GetConstBuffer());
    }
  }
  EXPECT_GT(refused, 0u);
}

// The frame header can announce 65500 x 65500 pixels with a few bytes of data: that must be
// refused from the header, before the reader or libjpeg allocate anything for that size.
TEST(JpegReader, HugeAnnouncedSizeWithoutData)
{
  std::unique_ptr<Image> image = MakeSmoothImage(PixelFormat_RGB24, 16, 16);
  std::string jpeg = ImageTestEncoders::EncodeJpeg(*image, 90);
  const size_t sof = jpeg.find("\xff\xc0");
  ASSERT_NE(std::string::npos, sof);
  // SOF0: marker (2), length (2), precision (1), height (2), width (2).
  jpeg[sof + 5] = '\xff';
  jpeg[sof + 6] = '\xdc';
  jpeg[sof + 7] = '\xff';
  jpeg[sof + 8] = '\xdc';
  EXPECT_EQ("Error during JPEG decoding: " + std::to_string(jpeg.size()) +
                " bytes cannot hold the 65500 x 65500 pixels that the header announces",
            MessageOf(jpeg));

  // A flat image, the most compressible, stays well within the bound at its real size.
  Image flat(PixelFormat_Grayscale8, 1024, 1024);
  SetImageValue(flat, 17);
  JpegReader reader;
  reader.ReadFromMemory(ImageTestEncoders::EncodeJpeg(flat, 50));
  EXPECT_EQ(1024u, reader.GetWidth());
  EXPECT_NEAR(17, static_cast<const uint8_t*>(reader.GetConstRow(1000))[1000], 2);
}

// Progressive images are buffered whole by libjpeg before the first row: a tiny file that
// announces 30000 x 30000 pixels must be refused, not make libjpeg allocate and clear gigabytes.
TEST(JpegReader, HugeAnnouncedProgressiveImage)
{
  std::unique_ptr<Image> image = MakeSmoothImage(PixelFormat_RGB24, 16, 16);
  std::string jpeg = ImageTestEncoders::EncodeJpeg(*image, 90, true);
  const size_t sof = jpeg.find("\xff\xc2");
  ASSERT_NE(std::string::npos, sof);
  jpeg[sof + 5] = '\x75'; // 30000 = 0x7530
  jpeg[sof + 6] = '\x30';
  jpeg[sof + 7] = '\x75';
  jpeg[sof + 8] = '\x30';
  EXPECT_EQ("Error during JPEG decoding: " + std::to_string(jpeg.size()) +
                " bytes cannot hold the 30000 x 30000 pixels that the header announces",
            MessageOf(jpeg));

  // The same image at its real size decodes.
  JpegReader reader;
  reader.ReadFromMemory(ImageTestEncoders::EncodeJpeg(*image, 90, true));
  EXPECT_EQ(16u, reader.GetWidth());
}

TEST(JpegReader, ReadingAgainReplacesThePixels)
{
  std::unique_ptr<Image> gray = MakeSmoothImage(PixelFormat_Grayscale8, 8, 8);
  std::unique_ptr<Image> colour = MakeSmoothImage(PixelFormat_RGB24, 20, 10);
  JpegReader reader;
  reader.ReadFromMemory(ImageTestEncoders::EncodeJpeg(*gray, 90));
  reader.ReadFromMemory(ImageTestEncoders::EncodeJpeg(*colour, 90));
  EXPECT_EQ(PixelFormat_RGB24, reader.GetFormat());
  EXPECT_EQ(60u, reader.GetPitch());
  EXPECT_EQ(ErrorCode_InternalError, GetRaisedCode([&] { reader.ReadFromMemory("x"); }));
  EXPECT_EQ(0u, reader.GetWidth());
}
