// Tests of the pixel operations: copies, every conversion rule, fills, linear transforms and
// their rounding, float ranges.
#include "Images/ImageProcessing.h"

#include "Images/Image.h"
#include "Images/tests/ImageTestHelpers.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

using namespace Velkora;
using ImageTestHelpers::GetBytes;
using ImageTestHelpers::GetPixel;
using ImageTestHelpers::SetPixel;
using TestSupport::GetRaisedCode;

namespace
{
  // A one-row image of the given samples.
  template <typename T>
  std::unique_ptr<Image> MakeRow(PixelFormat format, const std::vector<T>& values)
  {
    // The width is the number of values and the height is 1, so the helpers can ignore the pitch.
    // T has to be the sample type of the format, because nothing here checks it.
    std::unique_ptr<Image> image(new Image(format, static_cast<unsigned int>(values.size()), 1));
    for (size_t i = 0; i < values.size(); i++)
    {
      SetPixel<T>(*image, static_cast<unsigned int>(i), 0, values[i]);
    }
    return image;
  }

  // Reads row 0 back as samples of type T, one per pixel, which suits the formats with a single
  // channel. Colour pixels go through PixelBytes instead.
  template <typename T>
  std::vector<T> ReadRow(const ImageAccessor& image)
  {
    std::vector<T> result;
    for (unsigned int x = 0; x < image.GetWidth(); x++)
    {
      result.push_back(GetPixel<T>(image, x, 0));
    }
    return result;
  }

  // Builds a source row, converts it into a target of the same width and returns the target
  // samples. TargetT comes first, in the same order as the formats, and each type must match its
  // format.
  template <typename TargetT, typename SourceT>
  std::vector<TargetT> Convert(PixelFormat targetFormat, PixelFormat sourceFormat,
                               const std::vector<SourceT>& values)
  {
    std::unique_ptr<Image> source = MakeRow<SourceT>(sourceFormat, values);
    Image target(targetFormat, source->GetWidth(), 1);
    ConvertImage(target, *source);
    return ReadRow<TargetT>(target);
  }

  // Bytes of one pixel of a colour image.
  std::vector<int> PixelBytes(const ImageAccessor& image, unsigned int x)
  {
    const uint8_t* p = GetBytes(image, x, 0);
    // Widening each byte to int lets the result be compared with plain integer lists, and a failed
    // test prints numbers instead of characters.
    return std::vector<int>(p, p + image.GetBytesPerPixel());
  }

  // The raw-byte counterpart of Convert, for pixels with several channels. It returns the whole
  // target image so that a test can read it as bytes or as samples.
  std::unique_ptr<Image> ConvertBytes(PixelFormat targetFormat, PixelFormat sourceFormat,
                                      const std::vector<uint8_t>& bytes)
  {
    // The byte count gives the width: 6 bytes of RGB48 make one pixel, 3 bytes of Grayscale8 make
    // three. Callers pass whole pixels, since the copy below takes all the bytes.
    const unsigned int width =
        static_cast<unsigned int>(bytes.size() / GetBytesPerPixel(sourceFormat));
    Image source(sourceFormat, width, 1);
    // The bytes go in as they lie in memory, so 16-bit samples are written low byte first by the
    // callers. A single row needs no pitch handling.
    memcpy(source.GetBuffer(), bytes.data(), bytes.size());
    std::unique_ptr<Image> target(new Image(targetFormat, width, 1));
    ConvertImage(*target, source);
    return target;
  }
} // namespace

TEST(CopyImage, CopiesRowsBetweenDifferentPitches)
{
  uint8_t source[] = {1, 2, 3, 0, 4, 5, 6, 0};
  uint8_t target[12] = {0};
  ImageAccessor s;
  // Rows lie 4 bytes apart in the source and 6 in the target, so one block copy of the whole image
  // would put the second row in the wrong place.
  s.AssignReadOnly(PixelFormat_Grayscale8, 3, 2, 4, source);
  ImageAccessor t;
  t.AssignWritable(PixelFormat_Grayscale8, 3, 2, 6, target);
  CopyImage(t, s);
  const uint8_t expected[12] = {1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0}; // Padding left alone
  EXPECT_EQ(0, memcmp(expected, target, 12));
}

TEST(CopyImage, Refusals)
{
  Image gray3x2(PixelFormat_Grayscale8, 3, 2);
  Image gray2x3(PixelFormat_Grayscale8, 2, 3);
  Image rgb2x3(PixelFormat_RGB24, 2, 3);
  ImageAccessor readOnly;
  gray3x2.GetReadOnlyView(readOnly);
  // Both images have 6 pixels, so this shows that width and height are compared and not the pixel
  // count.
  EXPECT_EQ(ErrorCode_IncompatibleImageSize, GetRaisedCode([&] { CopyImage(gray3x2, gray2x3); }));
  // The size check comes first.
  EXPECT_EQ(ErrorCode_IncompatibleImageSize, GetRaisedCode([&] { CopyImage(gray3x2, rgb2x3); }));
  EXPECT_EQ(ErrorCode_IncompatibleImageFormat, GetRaisedCode([&] { CopyImage(gray2x3, rgb2x3); }));
  // Size and format match here, which leaves the read-only target as the only reason to refuse.
  EXPECT_EQ(ErrorCode_ReadOnly, GetRaisedCode([&] { CopyImage(readOnly, gray3x2); }));
}

// Grayscale values keep their number when the target can hold it and are clamped to the nearest
// end of its range when it cannot. They are neither stretched to the new range nor cut to their
// low bits.
TEST(ConvertImage, GrayscaleRules)
{
  // 256 becomes 255; keeping the low byte would give 0.
  EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 255}),
            (Convert<uint8_t, uint16_t>(PixelFormat_Grayscale8, PixelFormat_Grayscale16,
                                        {0, 255, 256, 65535})));
  // 65535 stops at 32767, where a plain cast would turn it into -1.
  EXPECT_EQ((std::vector<int16_t>{0, 255, 256, 32767}),
            (Convert<int16_t, uint16_t>(PixelFormat_SignedGrayscale16, PixelFormat_Grayscale16,
                                        {0, 255, 256, 65535})));
  // Negative samples become 0 and 300 becomes 255, so both ends of the byte range are clamped.
  EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 17}),
            (Convert<uint8_t, int16_t>(PixelFormat_Grayscale8, PixelFormat_SignedGrayscale16,
                                       {-5, 300, -32768, 17})));
  EXPECT_EQ((std::vector<uint16_t>{0, 300, 32767}),
            (Convert<uint16_t, int16_t>(PixelFormat_Grayscale16, PixelFormat_SignedGrayscale16,
                                        {-5, 300, 32767})));
  // 200 stays 200 in 16 bits; stretching to the full range would multiply it by 257.
  EXPECT_EQ(
      (std::vector<uint16_t>{0, 200, 255}),
      (Convert<uint16_t, uint8_t>(PixelFormat_Grayscale16, PixelFormat_Grayscale8, {0, 200, 255})));
  // 200 has its top bit set and must still come out positive, so the byte has to be widened as
  // unsigned.
  EXPECT_EQ((std::vector<int16_t>{0, 200, 255}),
            (Convert<int16_t, uint8_t>(PixelFormat_SignedGrayscale16, PixelFormat_Grayscale8,
                                       {0, 200, 255})));
}

// Samples are taken over at their own value, with no scaling to 0..1 and with the sign kept.
TEST(ConvertImage, ToFloat)
{
  EXPECT_EQ((std::vector<float>{0, 255}),
            (Convert<float, uint8_t>(PixelFormat_Float32, PixelFormat_Grayscale8, {0, 255})));
  EXPECT_EQ((std::vector<float>{65535}),
            (Convert<float, uint16_t>(PixelFormat_Float32, PixelFormat_Grayscale16, {65535})));
  EXPECT_EQ(
      (std::vector<float>{-32768, 7}),
      (Convert<float, int16_t>(PixelFormat_Float32, PixelFormat_SignedGrayscale16, {-32768, 7})));
  // A float cannot hold 4294967295 and rounds it to 4294967296. The expected literal is rounded in
  // the same way, so an exact comparison works.
  EXPECT_EQ(
      (std::vector<float>{4294967295.0f}),
      (Convert<float, uint32_t>(PixelFormat_Float32, PixelFormat_Grayscale32, {4294967295u})));
}

// Rounding, clamping and special values are checked together: halves go up, NaN becomes 0, and
// infinities end at the limits of the target range.
TEST(ConvertImage, FromFloatRoundsHalfUpWithClamping)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The last value is the largest float below 0.5. Adding 0.5 to it in float arithmetic gives
  // exactly 1, so a conversion that adds and truncates in float would return 1 instead of the
  // expected 0.
  EXPECT_EQ(
      (std::vector<uint8_t>{0, 0, 1, 255, 255, 0, 255, 0, 0}),
      (Convert<uint8_t, float>(PixelFormat_Grayscale8, PixelFormat_Float32,
                               {-0.6f, 0.49f, 0.5f, 254.5f, 1000, nan, inf, -inf, 0.49999997f})));
  // 65534.5 rounds up to the maximum itself, while 1e9 only gets there by clamping.
  EXPECT_EQ((std::vector<uint16_t>{0, 2, 65535, 65535, 0, 1000}),
            (Convert<uint16_t, float>(PixelFormat_Grayscale16, PixelFormat_Float32,
                                      {-3, 1.5f, 65534.5f, 1e9f, nan, 999.5f})));

  // The RGB24 target goes through the same rounding and clamping and then repeats the result in
  // all three channels: 254.4 gives 254 three times.
  std::unique_ptr<Image> source = MakeRow<float>(PixelFormat_Float32, {254.4f, nan, -1});
  Image rgb(PixelFormat_RGB24, 3, 1);
  ConvertImage(rgb, *source);
  EXPECT_EQ((std::vector<int>{254, 254, 254}), PixelBytes(rgb, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelBytes(rgb, 1));
  EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelBytes(rgb, 2));
}

TEST(ConvertImage, Luminance)
{
  struct Case
  {
    uint8_t r, g, b;
    int gray;
  };
  // The weights are 2126, 7152 and 722 out of 10000, and the division comes after the sum. Pure
  // red gives 542130 / 10000 = 54. The three pure colours give 54 + 182 + 18 = 254 when truncated
  // one by one, yet white must give 2550000 / 10000 = 255, so truncating per channel would break
  // the first case.
  const Case cases[] = {
      {255, 255, 255, 255}, {255, 0, 0, 54},  {0, 255, 0, 182}, {0, 0, 255, 18},
      {0, 0, 0, 0},         {10, 20, 30, 18}, // (21260 + 143040 + 21660) / 10000 = 18.596,
                                              // truncated
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<Image> gray8 =
        ConvertBytes(PixelFormat_Grayscale8, PixelFormat_RGB24, {c.r, c.g, c.b});
    EXPECT_EQ(c.gray, GetPixel<uint8_t>(*gray8, 0, 0));
    // The 16-bit targets receive the same 0..255 number as the 8-bit one, not a value spread over
    // their range.
    std::unique_ptr<Image> gray16 =
        ConvertBytes(PixelFormat_Grayscale16, PixelFormat_RGB24, {c.r, c.g, c.b});
    EXPECT_EQ(c.gray, GetPixel<uint16_t>(*gray16, 0, 0));
    std::unique_ptr<Image> signed16 =
        ConvertBytes(PixelFormat_SignedGrayscale16, PixelFormat_RGB24, {c.r, c.g, c.b});
    EXPECT_EQ(c.gray, GetPixel<int16_t>(*signed16, 0, 0));
    // The alpha of 7 must not change the gray value.
    std::unique_ptr<Image> fromRgba =
        ConvertBytes(PixelFormat_Grayscale8, PixelFormat_RGBA32, {c.r, c.g, c.b, 7});
    EXPECT_EQ(c.gray, GetPixel<uint8_t>(*fromRgba, 0, 0));
    // Blue comes first in memory, so the bytes are passed in reverse and the result has to equal
    // that of RGB24.
    std::unique_ptr<Image> fromBgra =
        ConvertBytes(PixelFormat_Grayscale8, PixelFormat_BGRA32, {c.b, c.g, c.r, 7});
    EXPECT_EQ(c.gray, GetPixel<uint8_t>(*fromBgra, 0, 0));
  }
}

TEST(ConvertImage, ColourRules)
{
  struct Case
  {
    PixelFormat target;
    PixelFormat source;
    std::vector<uint8_t> sourceBytes;
    std::vector<int> expected; // Bytes of the first target pixel
  };
  // A target with alpha gets 255 when the source has none and keeps the source's alpha otherwise.
  // The 16-bit gray rows are little-endian: 0x2c, 0x01 is 300 and is clamped to 255, 0xc8, 0x00 is
  // 200, and 0xfb, 0xff is -5 as a signed sample and becomes 0.
  const Case cases[] = {
      {PixelFormat_RGB24, PixelFormat_RGBA32, {1, 2, 3, 4}, {1, 2, 3}},
      {PixelFormat_RGB24, PixelFormat_BGRA32, {1, 2, 3, 4}, {3, 2, 1}},
      {PixelFormat_RGB24, PixelFormat_Grayscale8, {9}, {9, 9, 9}},
      // Little-endian 16-bit samples 0x0201, 0x0403, 0x0605: the high bytes.
      {PixelFormat_RGB24, PixelFormat_RGB48, {1, 2, 3, 4, 5, 6}, {2, 4, 6}},
      {PixelFormat_RGBA32, PixelFormat_RGB24, {1, 2, 3}, {1, 2, 3, 255}},
      {PixelFormat_RGBA32, PixelFormat_Grayscale8, {9}, {9, 9, 9, 255}},
      {PixelFormat_RGBA32, PixelFormat_BGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {PixelFormat_BGRA32, PixelFormat_Grayscale8, {9}, {9, 9, 9, 255}},
      {PixelFormat_BGRA32, PixelFormat_Grayscale16, {0x2c, 0x01}, {255, 255, 255, 255}},
      {PixelFormat_BGRA32, PixelFormat_Grayscale16, {0xc8, 0x00}, {200, 200, 200, 255}},
      {PixelFormat_BGRA32, PixelFormat_SignedGrayscale16, {0xfb, 0xff}, {0, 0, 0, 255}},
      {PixelFormat_BGRA32, PixelFormat_SignedGrayscale16, {0x2c, 0x01}, {255, 255, 255, 255}},
      {PixelFormat_BGRA32, PixelFormat_RGB24, {1, 2, 3}, {3, 2, 1, 255}},
      {PixelFormat_BGRA32, PixelFormat_RGBA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<Image> target = ConvertBytes(c.target, c.source, c.sourceBytes);
    EXPECT_EQ(c.expected, PixelBytes(*target, 0)) << c.target << " <- " << c.source;
  }
}

TEST(ConvertImage, RGBToBGRAAndBackRestoresTheImage)
{
  Image rgb(PixelFormat_RGB24, 7, 3);
  for (unsigned int y = 0; y < 3; y++)
  {
    for (unsigned int x = 0; x < 21; x++)
    {
      // 21 bytes make 7 pixels. The largest value is 20 x 11 + 2 = 222, so nothing wraps and the
      // bytes of a row are all different, which exposes swapped channels or shifted pixels.
      static_cast<uint8_t*>(rgb.GetRow(y))[x] = static_cast<uint8_t>(x * 11 + y);
    }
  }
  Image bgra(PixelFormat_BGRA32, 7, 3);
  ConvertImage(bgra, rgb);
  Image back(PixelFormat_RGB24, 7, 3);
  // The second conversion swaps red and blue back and drops the added alpha.
  ConvertImage(back, bgra);
  for (unsigned int y = 0; y < 3; y++)
  {
    // Compares the 21 pixel bytes of each row only, because rows may be followed by padding that a
    // conversion need not copy.
    EXPECT_EQ(0, memcmp(rgb.GetConstRow(y), back.GetConstRow(y), 21));
  }
}

TEST(ConvertImage, Refusals)
{
  Image rgba64(PixelFormat_RGBA64, 2, 2);
  Image rgb(PixelFormat_RGB24, 2, 2);
  // One pixel wider than the others on purpose. Grayscale16 from RGB24 does have a rule, so the
  // size is the only thing wrong with that pair.
  Image gray16(PixelFormat_Grayscale16, 3, 2);
  Image gray8(PixelFormat_Grayscale8, 2, 2);
  Image float32(PixelFormat_Float32, 2, 2);
  ImageAccessor readOnly;
  gray8.GetReadOnlyView(readOnly);

  // The formats other than RGBA64, which converts to none of them.
  const PixelFormat all[] = {PixelFormat_RGB24,
                             PixelFormat_RGBA32,
                             PixelFormat_Grayscale8,
                             PixelFormat_Grayscale16,
                             PixelFormat_SignedGrayscale16,
                             PixelFormat_Float32,
                             PixelFormat_BGRA32,
                             PixelFormat_Grayscale32,
                             PixelFormat_RGB48,
                             PixelFormat_Grayscale64};
  for (PixelFormat format : all)
  {
    Image target(format, 2, 2);
    EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { ConvertImage(target, rgba64); }))
        << format;
  }
  EXPECT_EQ(ErrorCode_IncompatibleImageSize, GetRaisedCode([&] { ConvertImage(gray16, rgb); }));
  // Float32 has rules for gray sources but none for RGB24.
  EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { ConvertImage(float32, rgb); }));
  // Grayscale8 from RGB24 is a supported pair of equal size, so only the read-only view can cause
  // this refusal.
  EXPECT_EQ(ErrorCode_ReadOnly, GetRaisedCode([&] { ConvertImage(readOnly, rgb); }));
  // Equal formats are a copy.
  Image other(PixelFormat_RGBA64, 2, 2);
  EXPECT_EQ(ErrorCode_Success, GetRaisedCode([&] { ConvertImage(other, rgba64); }));
}

// Exactly the pairs that have a rule convert; every other pair of different formats is refused.
TEST(ConvertImage, SupportedPairs)
{
  // Each pair is (target, source), as numeric format values. Direction matters: {6, 8} is listed
  // and {8, 6} is not. Pairs of equal formats are left out, because the expectation below accepts
  // them separately. A new conversion rule needs its pair added here or the test fails.
  const std::set<std::pair<int, int>> supported = {
      {4, 3}, {5, 3}, {3, 4}, {5, 4}, {3, 5}, {4, 5}, {3, 1}, {4, 1}, {5, 1}, {3, 2},
      {3, 7}, {6, 3}, {6, 4}, {6, 8}, {6, 5}, {1, 2}, {1, 7}, {2, 1}, {1, 3}, {2, 3},
      {7, 3}, {7, 4}, {7, 5}, {7, 1}, {7, 2}, {2, 7}, {1, 9}, {4, 6}, {3, 6}, {1, 6},
  };
  // Walks the formats as integers, which relies on their values being contiguous from RGB24 to
  // RGBA64.
  for (int t = PixelFormat_RGB24; t <= PixelFormat_RGBA64; t++)
  {
    for (int s = PixelFormat_RGB24; s <= PixelFormat_RGBA64; s++)
    {
      Image source(static_cast<PixelFormat>(s), 3, 2);
      for (unsigned int y = 0; y < 2; y++)
      {
        // Gives the pixels a defined value before a conversion reads them. It goes row by row
        // because the pitch may be larger than 3 pixels.
        memset(source.GetRow(y), 0, 3 * source.GetBytesPerPixel());
      }
      Image target(static_cast<PixelFormat>(t), 3, 2);
      // A pair without a rule must raise NotImplemented, so a conversion that silently did nothing
      // would be caught as well.
      const ErrorCode expected = (t == s || supported.count(std::make_pair(t, s)) != 0)
                                     ? ErrorCode_Success
                                     : ErrorCode_NotImplemented;
      EXPECT_EQ(expected, GetRaisedCode([&] { ConvertImage(target, source); })) << t << " <- " << s;
    }
  }
}

TEST(SetImageValue, EveryFormat)
{
  {
    Image image(PixelFormat_Grayscale8, 3, 2);
    // Integer targets take the low bits of the value instead of clamping it as ConvertImage does:
    // 0x1234 leaves 0x34 in a byte. Reading the last pixel of the last row shows that the fill
    // covers the whole image.
    SetImageValue(image, 0x1234);
    EXPECT_EQ(0x34, GetPixel<uint8_t>(image, 2, 1));
    SetImageValue(image, 0);
    EXPECT_EQ(0, GetPixel<uint8_t>(image, 2, 1));
  }
  {
    Image image(PixelFormat_SignedGrayscale16, 3, 2);
    SetImageValue(image, -1000);
    EXPECT_EQ(-1000, GetPixel<int16_t>(image, 1, 1));
  }
  {
    Image image(PixelFormat_Grayscale16, 3, 2);
    // 70000 - 65536 = 4464 is what remains in 16 bits.
    SetImageValue(image, 70000);
    EXPECT_EQ(70000 & 0xffff, GetPixel<uint16_t>(image, 0, 0));
  }
  {
    Image image(PixelFormat_Grayscale32, 1, 1);
    // The value needs 33 bits, and the leading 1 is lost in a 32-bit sample.
    SetImageValue(image, 0x123456789ll);
    EXPECT_EQ(0x23456789u, GetPixel<uint32_t>(image, 0, 0));
  }
  {
    Image image(PixelFormat_Grayscale64, 1, 1);
    // The sign is carried through all 64 bits.
    SetImageValue(image, -2);
    EXPECT_EQ(static_cast<uint64_t>(-2), GetPixel<uint64_t>(image, 0, 0));
  }
  {
    Image image(PixelFormat_Float32, 2, 1);
    SetImageValue(image, -7);
    EXPECT_EQ(-7.0f, GetPixel<float>(image, 1, 0));
  }
  {
    Image image(PixelFormat_RGBA32, 2, 1);
    // The low byte 0xab goes into each channel, alpha included.
    SetImageValue(image, 0x1ab);
    EXPECT_EQ((std::vector<int>{0xab, 0xab, 0xab, 0xab}), PixelBytes(image, 1));
  }
  // Colour formats with 16-bit channels are refused and not filled with a guess.
  for (PixelFormat format : {PixelFormat_RGB48, PixelFormat_RGBA64})
  {
    Image image(format, 1, 1);
    EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { SetImageValue(image, 1); }));
  }
}

TEST(SetImageColor, ColourAndGrayTargets)
{
  Image rgb(PixelFormat_RGB24, 2, 2);
  SetImageColor(rgb, 1, 2, 3, 4);
  // The fourth argument is alpha, which an RGB24 target has no place for.
  EXPECT_EQ((std::vector<int>{1, 2, 3}), PixelBytes(rgb, 1));
  Image rgba(PixelFormat_RGBA32, 2, 2);
  SetImageColor(rgba, 1, 2, 3, 4);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), PixelBytes(rgba, 0));
  Image bgra(PixelFormat_BGRA32, 2, 2);
  SetImageColor(bgra, 1, 2, 3, 4);
  // Arguments are always given as red, green, blue, alpha, and the fill puts them in the memory
  // order of the format.
  EXPECT_EQ((std::vector<int>{3, 2, 1, 4}), PixelBytes(bgra, 0));
  Image gray(PixelFormat_Grayscale16, 2, 2);
  SetImageColor(gray, 255, 0, 0, 0);
  // Gray targets receive the luminance of the colour, by the same weights as in ConvertImage: 255
  // x 2126 / 10000 = 54.
  EXPECT_EQ(54, GetPixel<uint16_t>(gray, 1, 1));
  Image rgb48(PixelFormat_RGB48, 1, 1);
  EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { SetImageColor(rgb48, 1, 2, 3, 4); }));
}

// The result is value x scaling + offset, rounded to the nearest integer or down, then limited to
// the range of the format.
TEST(ScaleShiftImage, RoundingAndClamping)
{
  struct Case
  {
    PixelFormat format;
    double value;
    float offset;
    float scaling;
    bool round;
    double expected;
  };
  // With rounding on, halves go away from zero: 2.5 gives 3 and -2.5 gives -3. With rounding off
  // the result goes down, so -2.5 gives -3 and -3.25 gives -4. The Float32 row fixes the order of
  // the steps: 1.5 x -2 + 1000 = 997, while shifting first would give -2003. A NaN scaling yields
  // 0, and an infinite one ends at the upper limit.
  const Case cases[] = {
      {PixelFormat_Grayscale8, 201, 0, 0.5f, false, 100}, // 100.5 rounded down
      {PixelFormat_Grayscale8, 201, 0, 0.5f, true, 101},  // Halves away from zero
      {PixelFormat_Grayscale8, 5, 0, 0.5f, true, 3},      // 2.5: not to even
      {PixelFormat_Grayscale8, 7, 0, 0.5f, true, 4},      // 3.5
      {PixelFormat_Grayscale8, 7, 0, 0.5f, false, 3},
      {PixelFormat_SignedGrayscale16, -5, 0, 0.5f, true, -3}, // -2.5
      {PixelFormat_SignedGrayscale16, -7, 0, 0.5f, true, -4}, // -3.5
      {PixelFormat_SignedGrayscale16, -5, 0, 0.5f, false, -3},
      {PixelFormat_SignedGrayscale16, 5, 0, 0.5f, false, 2},
      {PixelFormat_SignedGrayscale16, 7, 0.3f, 1, true, 7},
      {PixelFormat_SignedGrayscale16, 7, 0.7f, 1, true, 8},
      {PixelFormat_SignedGrayscale16, -7, -0.3f, 1, false, -8},
      {PixelFormat_Grayscale16, 65535, 0, 1.5f, false, 65535},
      {PixelFormat_Grayscale16, 10000, 0.5f, 6, true, 60001}, // 60000.5
      {PixelFormat_Grayscale8, 200, 100, 1, true, 255},
      {PixelFormat_Grayscale8, 10, -20, 1, true, 0},
      {PixelFormat_Grayscale8, 1, -0.7f, 1, false, 0},
      {PixelFormat_Grayscale16, 40000, 0, 2, true, 65535},
      {PixelFormat_Grayscale16, 3, 0.49f, 1, true, 3},
      {PixelFormat_SignedGrayscale16, -3, -0.5f, 1, true, -4}, // -3.5 away from zero
      {PixelFormat_SignedGrayscale16, -3, -0.5f, 1, false, -4},
      {PixelFormat_SignedGrayscale16, -3, -0.25f, 1, true, -3},
      {PixelFormat_SignedGrayscale16, -3, -0.25f, 1, false, -4}, // Down, not toward zero
      {PixelFormat_SignedGrayscale16, 30000, 0, 2, true, 32767},
      {PixelFormat_SignedGrayscale16, -30000, 0, 2, true, -32768},
      {PixelFormat_SignedGrayscale16, 100, 0, std::numeric_limits<float>::quiet_NaN(), true, 0},
      {PixelFormat_SignedGrayscale16, 100, 0, std::numeric_limits<float>::infinity(), true, 32767},
      {PixelFormat_Float32, 1.5, 1000, -2, true, 997}, // No clamping
      {PixelFormat_Float32, 1.25, 0, 1, true, 1.25},
      // Scaling 1 and offset 0, to within ten epsilons: untouched.
      {PixelFormat_Grayscale8, 201, 1e-6f, 1.000001f, true, 201},
  };
  for (const Case& c : cases)
  {
    Image image(c.format, 1, 1);
    // The table keeps each value as a double, so it has to be stored through the sample type of
    // its format. Float32 is the only format in the table that reaches the default branch, here
    // and when reading back.
    switch (c.format)
    {
    case PixelFormat_Grayscale8:
      SetPixel<uint8_t>(image, 0, 0, static_cast<uint8_t>(c.value));
      break;
    case PixelFormat_Grayscale16:
      SetPixel<uint16_t>(image, 0, 0, static_cast<uint16_t>(c.value));
      break;
    case PixelFormat_SignedGrayscale16:
      SetPixel<int16_t>(image, 0, 0, static_cast<int16_t>(c.value));
      break;
    default:
      SetPixel<float>(image, 0, 0, static_cast<float>(c.value));
      break;
    }
    // Works in place, so the same pixel is read back afterwards.
    ScaleShiftImage(image, c.offset, c.scaling, c.round);
    double actual = 0;
    switch (c.format)
    {
    case PixelFormat_Grayscale8:
      actual = GetPixel<uint8_t>(image, 0, 0);
      break;
    case PixelFormat_Grayscale16:
      actual = GetPixel<uint16_t>(image, 0, 0);
      break;
    case PixelFormat_SignedGrayscale16:
      actual = GetPixel<int16_t>(image, 0, 0);
      break;
    default:
      actual = GetPixel<float>(image, 0, 0);
      break;
    }
    EXPECT_EQ(c.expected, actual) << c.format << " " << c.value << " " << c.offset << " "
                                  << c.scaling << " " << c.round;
  }
}

TEST(ScaleShiftImage, IdentityLeavesEvenUnsupportedFormatsAlone)
{
  Image rgb(PixelFormat_RGB24, 2, 2);
  SetImageColor(rgb, 1, 2, 3, 0);
  // Identity is recognised before the format is examined, so RGB24 passes untouched. A scaling of
  // 2 or a shift of 3 needs real work, and the format is refused.
  EXPECT_EQ(ErrorCode_Success, GetRaisedCode([&] { ScaleShiftImage(rgb, 0, 1, true); }));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), PixelBytes(rgb, 1));
  EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { ScaleShiftImage(rgb, 0, 2, true); }));
  EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { ShiftScaleImage(rgb, 3, 1, true); }));
}

// The viewer's stretched JPEG answers: 0 maps to the low end and 255 to the high end.
TEST(ShiftScaleImage, StretchedJpegRange)
{
  struct Case
  {
    int low, high;
    PixelFormat format;
  };
  const Case cases[] = {
      {-1000, 3000, PixelFormat_SignedGrayscale16},
      {-32768, 32767, PixelFormat_SignedGrayscale16},
      {0, 65535, PixelFormat_Grayscale16},
      {100, 4195, PixelFormat_Grayscale16},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<Image> jpeg = MakeRow<uint8_t>(PixelFormat_Grayscale8, {0, 128, 255});
    Image image(c.format, 3, 1);
    // The bytes are widened first, because the stretched values do not fit in 8 bits. ConvertImage
    // keeps them at 0..255.
    ConvertImage(image, *jpeg);
    const float scaling = static_cast<float>(c.high - c.low) / 255.0f;
    // ShiftScaleImage adds the offset before it multiplies, unlike ScaleShiftImage, so the low end
    // has to be divided by the scaling. For 100..4195 the scaling is 4095 / 255 = 16.06 and the
    // offset 6.23: 0 becomes 100, and 255 becomes 261.23 x 16.06 = 4195. Rounding is on because
    // the float product may land just beside the wanted integer, and rounding down could then miss
    // it by one.
    ShiftScaleImage(image, static_cast<float>(c.low) / scaling, scaling, true);
    const int first = c.format == PixelFormat_Grayscale16 ? GetPixel<uint16_t>(image, 0, 0)
                                                          : GetPixel<int16_t>(image, 0, 0);
    const int last = c.format == PixelFormat_Grayscale16 ? GetPixel<uint16_t>(image, 2, 0)
                                                         : GetPixel<int16_t>(image, 2, 0);
    EXPECT_EQ(c.low, first) << c.low << " " << c.high;
    EXPECT_EQ(c.high, last) << c.low << " " << c.high;
  }
}

// The vectorised loops must give exactly what the one-pixel rule gives, on every 8-bit value
// and on rows whose length is not a multiple of any vector size.
TEST(ShiftScaleImage, WholeRowsMatchTheScalarRule)
{
  Image image(PixelFormat_SignedGrayscale16, 256, 3);
  Image source(PixelFormat_Grayscale8, 256, 3);
  for (unsigned int y = 0; y < 3; y++)
  {
    for (unsigned int x = 0; x < 256; x++)
    {
      // Each column holds its own index, so one row runs through the values 0 to 255.
      static_cast<uint8_t*>(source.GetRow(y))[x] = static_cast<uint8_t>(x);
    }
  }
  ImageAccessor odd;
  // The region starts one pixel into the row and is 253 wide, so a loop working on blocks has to
  // deal with a shifted start and a remainder at the end. Both regions are cut alike to keep the
  // columns aligned.
  image.GetRegion(odd, 1, 0, 253, 3);
  ImageAccessor oddSource;
  source.GetRegion(oddSource, 1, 0, 253, 3);
  ConvertImage(odd, oddSource);
  const float scaling = 4000.0f / 255.0f;
  const float offset = -1000.0f / scaling;
  ShiftScaleImage(odd, offset, scaling, true);
  for (unsigned int x = 0; x < 253; x++)
  {
    // Column x of the region holds x + 1 because of the shifted start. The rule is written as v x
    // scaling + offset x scaling, since float results depend on the order of operations and the
    // comparison is exact. For x = 0 this is 15.69 - 1000 = -984.31, which rounds to -984.
    const float w = static_cast<float>(x + 1) * scaling + offset * scaling;
    // Clamping before rounding keeps the value within 16 bits.
    const float clamped = std::max(-32768.0f, std::min(32767.0f, w));
    // std::round takes halves away from zero, the same rule that the true flag asks for. Row 2 is
    // the last one, so the pitch has been applied as well.
    EXPECT_EQ(static_cast<int>(std::round(clamped)), GetPixel<int16_t>(odd, x, 2)) << x;
  }
}

TEST(GetMinMaxFloatValue, Cases)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case
  {
    std::vector<float> values;
    float min, max;
  };
  // NaN samples are skipped, even in first place, where one could otherwise be taken as the
  // starting value for both limits. Without any usable sample, in an empty image or one holding
  // only NaN, both results are 0.
  const Case cases[] = {
      {{3.5f, -1}, -1, 3.5f}, {{}, 0, 0}, {{nan, 2, nan, -4, 8}, -4, 8}, {{nan}, 0, 0}, {{5}, 5, 5},
  };
  for (const Case& c : cases)
  {
    // 99 is no expected result, so it shows whether the call really wrote its outputs, also for
    // the empty image.
    float minValue = 99;
    float maxValue = 99;
    if (c.values.empty())
    {
      // MakeRow would give a width of 0 but a height of 1; this image has no rows either.
      Image empty(PixelFormat_Float32, 0, 0);
      GetMinMaxFloatValue(minValue, maxValue, empty);
    }
    else
    {
      std::unique_ptr<Image> image = MakeRow<float>(PixelFormat_Float32, c.values);
      GetMinMaxFloatValue(minValue, maxValue, *image);
    }
    EXPECT_EQ(c.min, minValue);
    EXPECT_EQ(c.max, maxValue);
  }
  Image gray(PixelFormat_Grayscale8, 1, 1);
  // Left unset because the call raises and they are not read afterwards.
  float a, b;
  EXPECT_EQ(ErrorCode_NotImplemented, GetRaisedCode([&] { GetMinMaxFloatValue(a, b, gray); }));
}
