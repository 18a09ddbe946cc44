// Tests of ImageAccessor: assignment and its pitch check, read-only views, regions, formats.
#include "Images/ImageAccessor.h"

#include "Images/tests/ImageTestHelpers.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Velkora;
using TestSupport::GetRaisedCode;

// Checks a view that describes pixels by format, size, pitch and pointer, while the memory stays
// in a vector owned by the test. Most tests assign a view over such a vector, derive another view
// or a region from it, and compare addresses to show that the same pixels are shared. Refusals are
// caught through GetRaisedCode, which is compared with the expected error code, and
// ErrorCode_Success stands for a call that raised nothing. Case tables build a fresh view in each
// round, so that one outcome cannot affect the next.
TEST(ImageAccessor, DefaultIsAnEmptyWritableGray8View)
{
  ImageAccessor a;
  EXPECT_FALSE(a.IsReadOnly());
  EXPECT_EQ(PixelFormat_Grayscale8, a.GetFormat());
  EXPECT_EQ(0u, a.GetWidth());
  EXPECT_EQ(0u, a.GetHeight());
  EXPECT_EQ(0u, a.GetPitch());
  EXPECT_EQ(nullptr, a.GetConstBuffer());
  // A row far outside a view of height 0 yields null rather than an error, for reading and for
  // writing.
  EXPECT_EQ(nullptr, a.GetConstRow(3));
  EXPECT_EQ(nullptr, a.GetRow(0));
}

// The pitch may exceed width x bytes per pixel but never fall below it, and both kinds of
// assignment apply the same check.
TEST(ImageAccessor, PitchMustHoldOneRow)
{
  struct Case
  {
    PixelFormat format;
    unsigned int width;
    unsigned int pitch;
    ErrorCode expected;
  };
  const unsigned int huge = std::numeric_limits<unsigned int>::max();
  // Ten RGB24 pixels need 30 bytes, so 29 fails and 30 passes. Three RGBA64 pixels need 24, so 23
  // fails. With huge = 4294967295, huge / 3 is 1431655765 and fills the pitch exactly, while one
  // more pixel needs 4294967298 bytes, which would wrap around to 2 in 32 bits.
  const Case cases[] = {
      {PixelFormat_RGB24, 10, 29, ErrorCode_ParameterOutOfRange},
      {PixelFormat_RGB24, 10, 30, ErrorCode_Success},
      {PixelFormat_RGB24, 10, 31, ErrorCode_Success}, // Padding at the end of rows
      {PixelFormat_Grayscale8, 0, 0, ErrorCode_Success},
      {PixelFormat_RGBA64, 3, 23, ErrorCode_ParameterOutOfRange},
      // 4 x 2^30 wraps around to 0 in 32 bits: must not pass for a pitch of 0.
      {PixelFormat_RGBA32, 1u << 30, 0, ErrorCode_ParameterOutOfRange},
      {PixelFormat_RGB24, huge / 3 + 1, huge, ErrorCode_ParameterOutOfRange},
      {PixelFormat_RGB24, huge / 3, huge, ErrorCode_Success},
  };
  // No row is read or written in this test, so 64 bytes are enough even behind a claimed pitch of
  // 4294967295.
  std::vector<uint8_t> pixels(64);
  for (const Case& c : cases)
  {
    ImageAccessor writable;
    EXPECT_EQ(c.expected,
              GetRaisedCode(
                  [&] { writable.AssignWritable(c.format, c.width, 2, c.pitch, pixels.data()); }))
        << c.width << " " << c.pitch;
    ImageAccessor readOnly;
    EXPECT_EQ(c.expected,
              GetRaisedCode(
                  [&] { readOnly.AssignReadOnly(c.format, c.width, 2, c.pitch, pixels.data()); }));
  }
}

TEST(ImageAccessor, FailedAssignmentLeavesTheViewUnchanged)
{
  std::vector<uint8_t> pixels(100);
  ImageAccessor a;
  a.AssignWritable(PixelFormat_Grayscale8, 4, 3, 5, pixels.data());
  // Needs 30 bytes per row and offers 29. Format, width, pitch and the read-only flag all differ
  // from the first assignment, so a partial update before the check would show below.
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { a.AssignReadOnly(PixelFormat_RGB24, 10, 2, 29, pixels.data()); }));
  EXPECT_EQ(PixelFormat_Grayscale8, a.GetFormat());
  EXPECT_EQ(4u, a.GetWidth());
  EXPECT_EQ(5u, a.GetPitch());
  EXPECT_FALSE(a.IsReadOnly());
}

TEST(ImageAccessor, RowsArePitchApart)
{
  std::vector<uint8_t> pixels(100);
  ImageAccessor a;
  // Four 16-bit pixels fill 8 bytes and the pitch is 10, so row 2 starts at byte 20 and not at 16.
  a.AssignWritable(PixelFormat_Grayscale16, 4, 3, 10, pixels.data());
  EXPECT_EQ(pixels.data(), a.GetConstRow(0));
  EXPECT_EQ(pixels.data() + 20, a.GetConstRow(2));
  EXPECT_EQ(pixels.data() + 20, a.GetRow(2));
  EXPECT_EQ(2u, a.GetBytesPerPixel());
}

TEST(ImageAccessor, ReadOnlyViewsRefuseWrites)
{
  std::vector<uint8_t> pixels(100);
  ImageAccessor a;
  a.AssignReadOnly(PixelFormat_Grayscale8, 4, 3, 4, pixels.data());
  EXPECT_TRUE(a.IsReadOnly());
  EXPECT_EQ(pixels.data(), a.GetConstBuffer());
  EXPECT_EQ(pixels.data() + 8, a.GetConstRow(2));

  // SetFormat is given the format that the view already has, so the pixel size cannot be the
  // reason for its refusal.
  const std::function<void()> writes[] = {
      [&] { a.GetBuffer(); },
      [&] { a.GetRow(0); },
      [&] { a.SetFormat(PixelFormat_Grayscale8); },
      [&]
      {
        ImageAccessor target;
        a.GetWritableView(target);
      },
  };
  for (const std::function<void()>& write : writes)
  {
    EXPECT_EQ(ErrorCode_ReadOnly, GetRaisedCode(write));
  }

  // FAIL() is reached only if nothing was raised. The error code is the same for each kind of
  // write, so the details are what tells a pixel write from a format change, and a refused
  // writable view carries none.
  try
  {
    a.GetRow(1);
    FAIL();
  }
  catch (const VelkoraException& e)
  {
    EXPECT_STREQ("Trying to write to a read-only image", e.GetDetails());
  }
  try
  {
    a.SetFormat(PixelFormat_Grayscale8);
    FAIL();
  }
  catch (const VelkoraException& e)
  {
    EXPECT_STREQ("Trying to modify the format of a read-only image", e.GetDetails());
  }
  try
  {
    ImageAccessor target;
    a.GetWritableView(target);
    FAIL();
  }
  catch (const VelkoraException& e)
  {
    EXPECT_FALSE(e.HasDetails());
  }
}

TEST(ImageAccessor, ViewsShareThePixels)
{
  std::vector<uint8_t> pixels(100);
  ImageAccessor a;
  // A row needs 9 bytes and the pitch is 10, so a view that recomputed its pitch from the width
  // would be caught.
  a.AssignWritable(PixelFormat_RGB24, 3, 4, 10, pixels.data());

  ImageAccessor readOnly;
  a.GetReadOnlyView(readOnly);
  EXPECT_TRUE(readOnly.IsReadOnly());
  EXPECT_EQ(a.GetConstBuffer(), readOnly.GetConstBuffer());
  EXPECT_EQ(10u, readOnly.GetPitch());
  EXPECT_EQ(PixelFormat_RGB24, readOnly.GetFormat());

  ImageAccessor writable;
  a.GetWritableView(writable);
  EXPECT_FALSE(writable.IsReadOnly());
  EXPECT_EQ(pixels.data(), writable.GetBuffer());
  EXPECT_EQ(4u, writable.GetHeight());
}

TEST(ImageAccessor, Regions)
{
  struct Case
  {
    unsigned int x, y, width, height;
    ErrorCode expected;
  };
  const unsigned int huge = std::numeric_limits<unsigned int>::max();
  // Touching the border is allowed: 7 + 3 = 10 and 3 + 2 = 5. An empty region may start exactly at
  // the corner (10, 5), but x = 11 is refused even with a width of 0. In the last row y + height
  // wraps around to 1 in 32 bits, just as x + width does above it.
  const Case cases[] = {
      {7, 3, 3, 2, ErrorCode_Success},
      {7, 3, 4, 2, ErrorCode_ParameterOutOfRange},
      {7, 3, 3, 3, ErrorCode_ParameterOutOfRange},
      {0, 0, 10, 5, ErrorCode_Success},
      {10, 5, 0, 0, ErrorCode_Success},
      {11, 0, 0, 1, ErrorCode_ParameterOutOfRange},
      // x + width wraps around to 1 in 32 bits.
      {2, 0, huge, 1, ErrorCode_ParameterOutOfRange},
      {0, huge, 1, 2, ErrorCode_ParameterOutOfRange},
  };
  std::vector<uint8_t> pixels(10 * 5);
  ImageAccessor image;
  image.AssignWritable(PixelFormat_Grayscale8, 10, 5, 10, pixels.data());
  for (const Case& c : cases)
  {
    ImageAccessor region;
    EXPECT_EQ(c.expected,
              GetRaisedCode([&] { image.GetRegion(region, c.x, c.y, c.width, c.height); }))
        << c.x << " " << c.y << " " << c.width << " " << c.height;
  }

  ImageAccessor region;
  image.GetRegion(region, 7, 3, 3, 2);
  EXPECT_EQ(3u, region.GetWidth());
  EXPECT_EQ(2u, region.GetHeight());
  EXPECT_EQ(10u, region.GetPitch());
  // A region keeps the pitch of its parent and only moves the start, here to byte 37, so its rows
  // stay 10 bytes apart although it is 3 pixels wide.
  EXPECT_EQ(pixels.data() + 3 * 10 + 7, region.GetConstBuffer());
  EXPECT_FALSE(region.IsReadOnly());
}

TEST(ImageAccessor, EmptyRegionsKeepTheFormat)
{
  std::vector<uint8_t> pixels(10 * 5 * 2);
  ImageAccessor image;
  image.AssignReadOnly(PixelFormat_SignedGrayscale16, 10, 5, 20, pixels.data());
  ImageAccessor region;
  // Only the width is 0, yet the height is reported as 0 too and the buffer is null: an empty
  // region does not keep the requested 2 rows.
  image.GetRegion(region, 0, 0, 0, 2);
  EXPECT_EQ(PixelFormat_SignedGrayscale16, region.GetFormat());
  EXPECT_EQ(0u, region.GetWidth());
  EXPECT_EQ(0u, region.GetHeight());
  EXPECT_EQ(nullptr, region.GetConstBuffer());
}

TEST(ImageAccessor, RegionsOfReadOnlyViewsAreReadOnly)
{
  std::vector<uint8_t> pixels(10 * 5 * 3);
  ImageAccessor image;
  image.AssignReadOnly(PixelFormat_RGB24, 10, 5, 30, pixels.data());
  ImageAccessor region;
  image.GetRegion(region, 2, 1, 3, 3);
  EXPECT_TRUE(region.IsReadOnly());
  // One row of 30 bytes plus two pixels of 3 bytes each.
  EXPECT_EQ(pixels.data() + 30 + 6, region.GetConstBuffer());
}

// SetFormat relabels the pixels in place, so it accepts only a format with the same number of
// bytes per pixel, even across kinds such as Float32 and Grayscale32.
TEST(ImageAccessor, SetFormatKeepsThePixelSize)
{
  struct Case
  {
    PixelFormat from;
    PixelFormat to;
    ErrorCode expected;
  };
  const Case cases[] = {
      {PixelFormat_Grayscale16, PixelFormat_SignedGrayscale16, ErrorCode_Success},
      {PixelFormat_Grayscale16, PixelFormat_Grayscale8, ErrorCode_IncompatibleImageFormat},
      {PixelFormat_RGBA32, PixelFormat_BGRA32, ErrorCode_Success},
      {PixelFormat_Float32, PixelFormat_Grayscale32, ErrorCode_Success},
      {PixelFormat_RGB24, PixelFormat_RGBA32, ErrorCode_IncompatibleImageFormat},
  };
  std::vector<uint8_t> pixels(64);
  for (const Case& c : cases)
  {
    ImageAccessor a;
    // A pitch of 8 holds two pixels of up to 4 bytes, which covers each source format in the
    // table.
    a.AssignWritable(c.from, 2, 2, 8, pixels.data());
    EXPECT_EQ(c.expected, GetRaisedCode([&] { a.SetFormat(c.to); }));
    // A refused change must leave the old format in place.
    EXPECT_EQ(c.expected == ErrorCode_Success ? c.to : c.from, a.GetFormat());
  }
}
