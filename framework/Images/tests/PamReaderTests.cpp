// Tests of PamReader: the header grammar, the supported layouts, sizes that lie, byte order.
#include "Images/PamReader.h"

#include "Images/Image.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Images/tests/ImageTestHelpers.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace Velkora;
using ImageTestHelpers::GetPixel;
using TestSupport::GetRaisedCode;

namespace
{
  // The values are strings so that tests can pass text that no number would produce, such as " 2",
  // "2x" or "-1". Nothing follows the newline after ENDHDR, so the pixel bytes can be appended
  // directly.
  std::string Header(const std::string& width, const std::string& height, const std::string& depth,
                     const std::string& maxValue, const std::string& tupleType)
  {
    return "P7\nWIDTH " + width + "\nHEIGHT " + height + "\nDEPTH " + depth + "\nMAXVAL " +
           maxValue + "\nTUPLTYPE " + tupleType + "\nENDHDR\n";
  }

  // 2 x 2 samples of 2 bytes need exactly the 8 bytes of SAMPLES_8; tests add or remove one byte
  // to make the length wrong.
  const std::string GRAY16_2x2 = Header("2", "2", "1", "65535", "GRAYSCALE");
  const std::string SAMPLES_8 = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
} // namespace

// The file has the most significant byte first: bytes 01 02 mean 0x0102 and must end up in memory
// as 02 01. With a pitch of 4, pixel (1, 1) comes from the last two bytes, 07 08.
TEST(PamReader, Gray16SamplesAreSwappedToLittleEndian)
{
  // The constructor's flag may change where the pixels are stored, but not their values or the
  // pitch.
  for (bool aligned : {true, false})
  {
    PamReader reader(aligned);
    reader.ReadFromMemory(GRAY16_2x2 + SAMPLES_8);
    EXPECT_EQ(PixelFormat_Grayscale16, reader.GetFormat());
    EXPECT_EQ(2u, reader.GetWidth());
    EXPECT_EQ(2u, reader.GetHeight());
    EXPECT_EQ(4u, reader.GetPitch());
    EXPECT_FALSE(reader.IsReadOnly());
    EXPECT_EQ(0x0102, GetPixel<uint16_t>(reader, 0, 0));
    EXPECT_EQ(0x0304, GetPixel<uint16_t>(reader, 1, 0));
    EXPECT_EQ(0x0708, GetPixel<uint16_t>(reader, 1, 1));
    if (aligned)
    {
      // Checked only when alignment was requested: otherwise the pixels may directly follow a
      // header of arbitrary length.
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(reader.GetConstBuffer()) % 8);
    }
  }
}

TEST(PamReader, RGB48HasEverySampleSwapped)
{
  // The explicit length is needed because the samples contain zero bytes: built from the literal
  // alone, the string would end at the first one and be empty.
  const std::string samples("\x00\x01\x00\x02\x00\x03\xff\x00\x12\x34\xab\xcd", 12);
  PamReader reader(true);
  reader.ReadFromMemory(Header("2", "1", "3", "65535", "RGB") + samples);
  EXPECT_EQ(PixelFormat_RGB48, reader.GetFormat());
  EXPECT_EQ(12u, reader.GetPitch());
  const uint16_t expected[] = {1, 2, 3, 0xff00, 0x1234, 0xabcd};
  for (unsigned int i = 0; i < 6; i++)
  {
    // GetPixel advances by sizeof(uint16_t), so i walks through the 6 samples of the 2 pixels. A
    // reader that swapped only one sample per pixel would fail at i = 1.
    EXPECT_EQ(expected[i], GetPixel<uint16_t>(reader, i, 0)) << i;
  }
}

// Depth, maximum value and tuple type select the format together: a maximum of 65535 doubles the
// bytes per sample, so the RGB pitch goes from 9 to 18.
TEST(PamReader, SupportedLayouts)
{
  struct Case
  {
    const char* depth;
    const char* maxValue;
    const char* tupleType;
    PixelFormat format;
    unsigned int pitch; // Of a 3-pixel row
  };
  const Case cases[] = {
      {"1", "255", "GRAYSCALE", PixelFormat_Grayscale8, 3},
      {"1", "65535", "GRAYSCALE", PixelFormat_Grayscale16, 6},
      {"3", "255", "RGB", PixelFormat_RGB24, 9},
      {"3", "65535", "RGB", PixelFormat_RGB48, 18},
  };
  for (const Case& c : cases)
  {
    PamReader reader(false);
    // Two rows of c.pitch bytes, exactly what the header announces, since the reader refuses both
    // missing and extra bytes.
    reader.ReadFromMemory(Header("3", "2", c.depth, c.maxValue, c.tupleType) +
                          std::string(c.pitch * 2, '\x05'));
    EXPECT_EQ(c.format, reader.GetFormat());
    EXPECT_EQ(c.pitch, reader.GetPitch());
    EXPECT_EQ(2u, reader.GetHeight());
  }
}

TEST(PamReader, RoundTripThroughTheEncoder)
{
  Image image(PixelFormat_RGB24, 5, 3);
  for (unsigned int y = 0; y < 3; y++)
  {
    for (unsigned int x = 0; x < 15; x++)
    {
      // The largest value is 14 x 17 + 2 = 240, so nothing wraps and all 45 bytes differ: a
      // shifted row or column shows.
      static_cast<uint8_t*>(image.GetRow(y))[x] = static_cast<uint8_t>(x * 17 + y);
    }
  }
  PamReader reader(true);
  reader.ReadFromMemory(ImageTestEncoders::EncodePam(image));
  ASSERT_EQ(PixelFormat_RGB24, reader.GetFormat());
  for (unsigned int y = 0; y < 3; y++)
  {
    EXPECT_EQ(0, memcmp(image.GetConstRow(y), reader.GetConstRow(y), 15));
  }
}

TEST(PamReader, MalformedContentIsRefused)
{
  struct Case
  {
    const char* what;
    std::string content;
    ErrorCode expected;
  };
  // BadFileFormat stands for a broken grammar or a wrong length, NotImplemented for a readable
  // header whose layout is not supported. The layout must be checked before the length: gray with
  // depth 3 would need 12 bytes and gets 8, yet NotImplemented is expected. In the wrapping case,
  // 2 x 2147483650 x 2 is 2^33 + 8, which leaves 8 in 32 bits. The huge width without rows needs
  // no pixel bytes, but its pitch of 6 x 4294967295 does not fit in 32 bits, hence
  // NotEnoughMemory.
  const Case cases[] = {
      {"valid", GRAY16_2x2 + SAMPLES_8, ErrorCode_Success},
      {"one byte more", GRAY16_2x2 + SAMPLES_8 + "x", ErrorCode_BadFileFormat},
      {"one byte less", GRAY16_2x2 + SAMPLES_8.substr(1), ErrorCode_BadFileFormat},
      {"no pixels", GRAY16_2x2, ErrorCode_BadFileFormat},
      {"empty", "", ErrorCode_BadFileFormat},
      {"no end of header", "P7\nWIDTH 2\n", ErrorCode_BadFileFormat},
      {"bad magic", "P6\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nx",
       ErrorCode_BadFileFormat},
      {"magic only", "P7ENDHDR\n", ErrorCode_BadFileFormat},
      {"header without keys", "P7\nENDHDR\n", ErrorCode_BadFileFormat},
      {"two spaces", Header(" 2", "2", "1", "65535", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"trailing space", Header("2 ", "2", "1", "65535", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"comment line",
       "P7\n# a comment\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nx",
       ErrorCode_BadFileFormat},
      {"empty line", "P7\n\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nx",
       ErrorCode_BadFileFormat},
      {"carriage returns",
       "P7\r\nWIDTH 1\r\nHEIGHT 1\r\nDEPTH 1\r\nMAXVAL 255\r\nTUPLTYPE GRAYSCALE\r\nENDHDR\nx",
       ErrorCode_BadFileFormat},
      {"missing tuple type", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\nx",
       ErrorCode_BadFileFormat},
      {"missing width", "P7\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nx",
       ErrorCode_BadFileFormat},
      {"negative width", Header("-2", "2", "1", "65535", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"width not a number", Header("2x", "2", "1", "65535", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"width beyond 64 bits",
       Header("99999999999999999999999", "2", "1", "65535", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"width beyond 32 bits", Header("4294967296", "1", "1", "255", "GRAYSCALE") + "x",
       ErrorCode_BadFileFormat},
      {"negative maximum", Header("2", "2", "1", "-1", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"12-bit", Header("2", "2", "1", "4095", "GRAYSCALE") + SAMPLES_8, ErrorCode_NotImplemented},
      {"gray with depth 3", Header("2", "2", "3", "255", "GRAYSCALE") + SAMPLES_8,
       ErrorCode_NotImplemented},
      {"RGB with alpha", Header("2", "1", "4", "255", "RGB_ALPHA") + SAMPLES_8,
       ErrorCode_NotImplemented},
      {"lower-case tuple type", Header("2", "2", "1", "255", "grayscale") + "abcd",
       ErrorCode_NotImplemented},
      // Headers that lie about the size: products that overflow 32 (or 64) bits must not
      // wrap around to the few bytes that are actually there.
      {"width x height wraps to 8 in 32 bits",
       Header("2", "2147483650", "1", "65535", "GRAYSCALE") + SAMPLES_8, ErrorCode_BadFileFormat},
      {"pitch x height beyond 64 bits",
       Header("4294967295", "4294967295", "3", "65535", "RGB") + SAMPLES_8,
       ErrorCode_BadFileFormat},
      {"huge width, no rows", Header("4294967295", "0", "3", "65535", "RGB"),
       ErrorCode_NotEnoughMemory},
      {"zero width", Header("0", "5", "1", "255", "GRAYSCALE"), ErrorCode_Success},
      {"zero height", Header("5", "0", "1", "255", "GRAYSCALE"), ErrorCode_Success},
      {"zero width with pixels", Header("0", "5", "1", "255", "GRAYSCALE") + "x",
       ErrorCode_BadFileFormat},
  };
  for (const Case& c : cases)
  {
    for (bool aligned : {true, false})
    {
      // A new reader for each run, so that no case depends on what an earlier one left behind.
      PamReader reader(aligned);
      EXPECT_EQ(c.expected, GetRaisedCode([&] { reader.ReadFromMemory(c.content); }))
          << c.what << (aligned ? " (aligned)" : "");
    }
  }
}

TEST(PamReader, RepeatedKeysKeepTheLastValue)
{
  PamReader reader(true);
  // The two bytes "ab" fit a width of 2 only: if the first WIDTH were kept, 9 bytes would be
  // expected and the read refused.
  reader.ReadFromMemory("P7\nWIDTH 9\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE "
                        "GRAYSCALE\nENDHDR\nab");
  EXPECT_EQ(2u, reader.GetWidth());
}

TEST(PamReader, EmptyImages)
{
  for (bool aligned : {true, false})
  {
    PamReader reader(aligned);
    // No pixel bytes follow: 0 x 3 pixels take none. The announced height is kept although there
    // is no buffer.
    reader.ReadFromMemory(Header("0", "3", "3", "255", "RGB"));
    EXPECT_EQ(PixelFormat_RGB24, reader.GetFormat());
    EXPECT_EQ(0u, reader.GetWidth());
    EXPECT_EQ(3u, reader.GetHeight());
    EXPECT_EQ(nullptr, reader.GetConstBuffer());
  }
}

// A failed read must not leave a view into the bytes of the previous one.
TEST(PamReader, FailedReadLeavesAnEmptyView)
{
  for (bool aligned : {true, false})
  {
    PamReader reader(aligned);
    // A successful read comes first, so that there is a size and a buffer for the failed one to
    // clear.
    reader.ReadFromMemory(GRAY16_2x2 + SAMPLES_8);
    EXPECT_EQ(ErrorCode_BadFileFormat, GetRaisedCode([&] { reader.ReadFromMemory("garbage"); }));
    EXPECT_EQ(0u, reader.GetWidth());
    EXPECT_EQ(0u, reader.GetHeight());
    EXPECT_EQ(nullptr, reader.GetConstBuffer());

    // And the reader can read again, the same size or another.
    reader.ReadFromMemory(GRAY16_2x2 + SAMPLES_8);
    // Row 1 starts after the 4 bytes of row 0, at 05 06. The samples must be swapped once per
    // read, whatever the previous reads did.
    EXPECT_EQ(0x0506, GetPixel<uint16_t>(reader, 0, 1));
    // Smaller and of another format: the single byte must not be swapped, nor the old size be
    // kept.
    reader.ReadFromMemory(Header("1", "1", "1", "255", "GRAYSCALE") + "z");
    EXPECT_EQ('z', GetPixel<uint8_t>(reader, 0, 0));
  }
}

TEST(PamReader, PixelsAreUsedInPlaceWithoutAlignment)
{
  // The 8-bit case leaves the received bytes alone, so the view points into the stored copy.
  PamReader reader(false);
  const std::string content = Header("3", "1", "1", "255", "GRAYSCALE") + "abc";
  reader.ReadFromMemory(content);
  EXPECT_EQ(0, memcmp("abc", reader.GetConstBuffer(), 3));
  // The last 3 bytes of content are its pixels, so this is the address the view would have if it
  // pointed into the caller's string.
  EXPECT_NE(static_cast<const void*>(content.data() + content.size() - 3),
            reader.GetConstBuffer()); // A copy of its own, not the caller's string
}
