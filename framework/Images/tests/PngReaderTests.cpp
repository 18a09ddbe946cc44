// Tests of PngReader: supported layouts, byte order, interlacing, and damaged or lying files.
#include "Images/PngReader.h"

#include "Images/Image.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Images/tests/ImageTestHelpers.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

using namespace Velkora;
using ImageTestHelpers::GetPixel;
using TestSupport::GetRaisedCode;

namespace
{
  // Distinct bytes everywhere, so that a swapped or shifted sample shows.
  std::unique_ptr<Image> MakeImage(PixelFormat format, unsigned int width, unsigned int height)
  {
    std::unique_ptr<Image> image(new Image(format, width, height));
    for (unsigned int y = 0; y < height; y++)
    {
      uint8_t* row = static_cast<uint8_t*>(image->GetRow(y));
      // The bound is the pitch, so x counts bytes and every channel gets its own value.
      for (unsigned int x = 0; x < image->GetPitch(); x++)
      {
        // The sum wraps modulo 256. As 7 is odd, a row repeats a value only after 256 bytes, more
        // than any row made here.
        row[x] = static_cast<uint8_t>(x * 7 + y * 13 + 1);
      }
    }
    return image;
  }

  // A failed ASSERT leaves only this helper, and the calling test goes on. It still has to come
  // before the loop: with different sizes, memcmp could read beyond the smaller image.
  void ExpectSamePixels(const ImageAccessor& expected, const ImageAccessor& actual)
  {
    ASSERT_EQ(expected.GetFormat(), actual.GetFormat());
    ASSERT_EQ(expected.GetWidth(), actual.GetWidth());
    ASSERT_EQ(expected.GetHeight(), actual.GetHeight());
    const size_t rowSize = expected.GetWidth() * expected.GetBytesPerPixel();
    EXPECT_EQ(rowSize, actual.GetPitch()); // No padding
    for (unsigned int y = 0; y < expected.GetHeight(); y++)
    {
      EXPECT_EQ(0, memcmp(expected.GetConstRow(y), actual.GetConstRow(y), rowSize)) << y;
    }
  }

  // Each char goes through uint8_t first: where char is signed, 0xff would otherwise extend into
  // the upper bits. Widening to 32 bits before the shift keeps the top byte out of the sign bit of
  // an int. Four bytes must exist at the offset.
  uint32_t ReadBigEndian32(const std::string& s, size_t offset)
  {
    return (uint32_t(uint8_t(s[offset])) << 24) | (uint32_t(uint8_t(s[offset + 1])) << 16) |
           (uint32_t(uint8_t(s[offset + 2])) << 8) | uint32_t(uint8_t(s[offset + 3]));
  }

  void WriteBigEndian32(std::string& s, size_t offset, uint32_t value)
  {
    for (int i = 0; i < 4; i++)
    {
      // The shifts are 24, 16, 8 and 0, and the cast keeps the low byte: 65536 is written as 00 01
      // 00 00. Bytes are overwritten in place, so the string must already be long enough.
      s[offset + i] = static_cast<char>(value >> (24 - 8 * i));
    }
  }

  // Rewrites the IHDR's size and its CRC, so that libpng believes the lie.
  std::string WithAnnouncedSize(std::string png, uint32_t width, uint32_t height)
  {
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), 5 bytes, CRC (4).
    WriteBigEndian32(png, 16, width);
    WriteBigEndian32(png, 20, height);
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12,
    // ending at 29, where the CRC is stored. It must be computed after both sizes are written, or
    // libpng would reject the checksum instead of looking at the size.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    WriteBigEndian32(png, 29, crc);
    return png;
  }
} // namespace

TEST(PngReader, SupportedLayoutsRoundTrip)
{
  struct Case
  {
    PixelFormat format;
    unsigned int pitchPerPixel;
  };
  const Case cases[] = {
      {PixelFormat_Grayscale8, 1}, {PixelFormat_Grayscale16, 2}, {PixelFormat_RGB24, 3},
      {PixelFormat_RGBA32, 4},     {PixelFormat_RGBA64, 8},
  };
  for (const Case& c : cases)
  {
    // Interlaced files store the pixels in seven passes over 8 x 8 blocks. Neither 13 nor 9 is a
    // multiple of 8, so the passes also end in partial blocks; the result must be the same as
    // without interlacing.
    for (bool interlaced : {false, true})
    {
      std::unique_ptr<Image> image = MakeImage(c.format, 13, 9);
      PngReader reader;
      reader.ReadFromMemory(ImageTestEncoders::EncodePng(*image, interlaced));
      EXPECT_EQ(13 * c.pitchPerPixel, reader.GetPitch());
      EXPECT_FALSE(reader.IsReadOnly());
      ExpectSamePixels(*image, reader);
    }
  }
}

TEST(PngReader, SixteenBitSamplesAreLittleEndian)
{
  Image image(PixelFormat_Grayscale16, 2, 1);
  ImageTestHelpers::SetPixel<uint16_t>(image, 0, 0, 0x1234);
  ImageTestHelpers::SetPixel<uint16_t>(image, 1, 0, 0xff01);
  const std::string png = ImageTestEncoders::EncodePng(image);
  PngReader reader;
  reader.ReadFromMemory(png);
  // PNG stores 0x1234 as 12 34. The row is read byte by byte to check the order in memory
  // directly, without going through a 16-bit load.
  const uint8_t* row = static_cast<const uint8_t*>(reader.GetConstRow(0));
  EXPECT_EQ(0x34, row[0]);
  EXPECT_EQ(0x12, row[1]);
  EXPECT_EQ(0xff01, GetPixel<uint16_t>(reader, 1, 0));
}

TEST(PngReader, UnsupportedLayoutsAreNotImplemented)
{
  struct Case
  {
    int colorType;
    int bitDepth;
  };
  // Colour type and bit depth must be checked together: gray is supported with 8 and 16 bits but
  // not with 1 or 4, and RGB with 8 but not with 16.
  const Case cases[] = {
      {PNG_COLOR_TYPE_PALETTE, 8}, {PNG_COLOR_TYPE_PALETTE, 1},    {PNG_COLOR_TYPE_GRAY, 1},
      {PNG_COLOR_TYPE_GRAY, 4},    {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_RGB, 16},
  };
  for (const Case& c : cases)
  {
    const std::string png = ImageTestEncoders::EncodeRawPng(4, 3, c.colorType, c.bitDepth);
    PngReader reader;
    EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { reader.ReadFromMemory(png); }))
        << c.colorType << " " << c.bitDepth;
    EXPECT_EQ(0u, reader.GetWidth());
  }
}

TEST(PngReader, DamagedFilesAreBadFileFormat)
{
  std::unique_ptr<Image> image = MakeImage(PixelFormat_RGB24, 40, 30);
  const std::string png = ImageTestEncoders::EncodePng(*image);

  std::string badCrc = png;
  badCrc[30] ^= 1; // Inside the IHDR's CRC
  std::string badData = png;
  // The IHDR chunk ends at byte 33, so the header stays valid and only what comes later is
  // damaged. The second condition keeps the loop inside a shorter file.
  for (size_t i = 45; i < 60 && i < badData.size(); i++)
  {
    badData[i] = static_cast<char>(~badData[i]);
  }

  struct Case
  {
    const char* what;
    std::string content;
  };
  // The IEND chunk has no data and takes 12 bytes: length, type and CRC. Without it all the pixels
  // are still there, but the file must be refused all the same.
  const Case cases[] = {
      {"empty", ""},
      {"signature only", png.substr(0, 8)},
      {"seven bytes of signature", png.substr(0, 7)},
      {"not a PNG", "GIF89a and then some more bytes"},
      {"truncated in the header", png.substr(0, 20)},
      {"truncated in the data", png.substr(0, png.size() / 2)},
      {"without the end", png.substr(0, png.size() - 12)},
      {"bad header checksum", badCrc},
      {"damaged compressed data", badData},
  };
  for (const Case& c : cases)
  {
    PngReader reader;
    EXPECT_EQ(ErrorCode_BadFileFormat, GetRaisedCode([&] { reader.ReadFromMemory(c.content); }))
        << c.what;
    EXPECT_EQ(0u, reader.GetWidth()) << c.what;
    EXPECT_EQ(nullptr, reader.GetConstBuffer()) << c.what;
  }
}

// A small file that announces a huge image must be refused before its pixels are allocated:
// deflate cannot expand data more than about 1032 times.
TEST(PngReader, HeadersThatLieAboutTheSizeAreRefused)
{
  std::unique_ptr<Image> image = MakeImage(PixelFormat_RGBA64, 4, 4);
  const std::string png = ImageTestEncoders::EncodePng(*image);
  // Makes sure that the width really is at offset 16 before WithAnnouncedSize overwrites it.
  ASSERT_EQ(4u, ReadBigEndian32(png, 16));

  struct Case
  {
    uint32_t width, height;
    ErrorCode expected;
  };
  // The last case is too small a lie for the expansion limit. Each row takes a filter byte and 4 x
  // 8 bytes of pixels, so 5 rows need 165 bytes and the data holds 132: only decoding can notice
  // the missing row.
  const Case cases[] = {
      {1000000, 1000000, ErrorCode_BadFileFormat}, // 8 TB announced: refused up front
      {65536, 65536, ErrorCode_BadFileFormat},     // Pitch x height = 2^35
      {1u << 29, 1, ErrorCode_BadFileFormat},      // Pitch 2^32: beyond libpng's limits
      {0, 4, ErrorCode_BadFileFormat},             // A zero size is invalid in PNG
      {4, 0, ErrorCode_BadFileFormat},
      {4, 5, ErrorCode_BadFileFormat}, // One row more than the data holds
  };
  for (const Case& c : cases)
  {
    PngReader reader;
    EXPECT_EQ(
        c.expected,
        GetRaisedCode([&] { reader.ReadFromMemory(WithAnnouncedSize(png, c.width, c.height)); }))
        << c.width << "x" << c.height;
  }
}

TEST(PngReader, ReadingAgainReplacesThePixels)
{
  std::unique_ptr<Image> first = MakeImage(PixelFormat_Grayscale8, 3, 3);
  // Format, width, height and pitch (3, then 20) all differ from the first image, so anything kept
  // from the first read shows.
  std::unique_ptr<Image> second = MakeImage(PixelFormat_RGBA32, 5, 2);
  PngReader reader;
  reader.ReadFromMemory(ImageTestEncoders::EncodePng(*first));
  reader.ReadFromMemory(ImageTestEncoders::EncodePng(*second));
  ExpectSamePixels(*second, reader);
  // The failed read must also drop the second image, not leave it visible as if it were the new
  // content.
  EXPECT_EQ(ErrorCode_BadFileFormat, GetRaisedCode([&] { reader.ReadFromMemory("nope"); }));
  EXPECT_EQ(0u, reader.GetHeight());
}
