// Tests of Image and ImageBuffer: allocation, minimal pitch, huge sizes, clones.
#include "Images/Image.h"

#include "Images/ImageBuffer.h"
#include "Images/tests/ImageTestHelpers.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velkora;
using TestSupport::GetRaisedCode;

// Rows must follow each other without padding, even when their size is odd: 5 RGB24 pixels give a
// pitch of 15, not 16.
TEST(Image, MinimalPitchAndWritable)
{
  struct Case
  {
    PixelFormat format;
    unsigned int width, height, pitch;
  };
  const Case cases[] = {
      {PixelFormat_RGB24, 5, 3, 15},
      {PixelFormat_Grayscale8, 7, 1, 7},
      {PixelFormat_SignedGrayscale16, 3, 2, 6},
      {PixelFormat_RGBA64, 2, 2, 16},
      {PixelFormat_Float32, 1, 9, 4},
  };
  for (const Case& c : cases)
  {
    Image image(c.format, c.width, c.height);
    EXPECT_EQ(c.format, image.GetFormat());
    EXPECT_EQ(c.width, image.GetWidth());
    EXPECT_EQ(c.height, image.GetHeight());
    EXPECT_EQ(c.pitch, image.GetPitch());
    EXPECT_FALSE(image.IsReadOnly());
    EXPECT_NE(nullptr, image.GetBuffer());
    // Every byte of every row can be written (AddressSanitizer watches the bounds).
    for (unsigned int y = 0; y < c.height; y++)
    {
      memset(image.GetRow(y), 0xab, c.pitch);
    }
  }
}

TEST(Image, EmptyImagesHaveNoBuffer)
{
  const unsigned int sizes[][2] = {{0, 7}, {7, 0}, {0, 0}};
  for (const auto& size : sizes)
  {
    Image image(PixelFormat_RGB24, size[0], size[1]);
    EXPECT_EQ(nullptr, image.GetConstBuffer());
    // With a width but no rows the pitch is still computed: 7 x 3 = 21. With a zero width it is 0,
    // whatever the height.
    EXPECT_EQ(size[1] == 0 && size[0] != 0 ? 21u : 0u, image.GetPitch());
  }
  Image image(PixelFormat_RGB24, 0, 7);
  EXPECT_EQ(0u, image.GetPitch());
}

// Sizes whose products overflow 32 bits (or the address space) must be refused, not wrapped
// around into a small block that later rows would overrun.
TEST(Image, ImpossibleSizesAreRefused)
{
  const unsigned int huge = std::numeric_limits<unsigned int>::max();
  struct Case
  {
    PixelFormat format;
    unsigned int width, height;
  };
  // In the last case the pitch, 2^32 - 1, fits in 32 bits and the total, just under 2^64, fits in
  // 64: no product overflows, so the refusal has to come from a block that cannot be allocated.
  const Case cases[] = {
      {PixelFormat_RGBA32, 1u << 30, 1}, // Pitch 2^32: not representable
      {PixelFormat_RGB24, huge, huge},   // 2^65 bytes
      {PixelFormat_RGBA64, 1u << 29, 4}, // Pitch 2^32
      {PixelFormat_Grayscale8, huge, huge},
  };
  for (const Case& c : cases)
  {
    try
    {
      Image image(c.format, c.width, c.height);
      // Reached only if the constructor did not throw. FAIL leaves the whole test, so the
      // remaining cases are not run.
      FAIL() << c.width << "x" << c.height;
    }
    catch (const VelkoraException& e)
    {
      EXPECT_EQ(ErrorCode_NotEnoughMemory, e.GetErrorCode());
      EXPECT_EQ("Failed to allocate an image buffer of size " + std::to_string(c.width) + "x" +
                    std::to_string(c.height),
                e.GetDetails());
    }
  }
}

TEST(Image, CloneCopiesThePixels)
{
  // The 99s are padding: rows of 3 pixels with a pitch of 4. The clone's pitch is 3, so its rows
  // must be copied one by one; copying the block as a whole would put 99 into row1[0].
  uint8_t pixels[] = {1, 2, 3, 99, 4, 5, 6, 99};
  ImageAccessor source;
  source.AssignReadOnly(PixelFormat_Grayscale8, 3, 2, 4, pixels);
  std::unique_ptr<Image> clone = Image::Clone(source);
  EXPECT_EQ(PixelFormat_Grayscale8, clone->GetFormat());
  EXPECT_EQ(3u, clone->GetPitch());
  EXPECT_FALSE(clone->IsReadOnly());
  EXPECT_NE(static_cast<const void*>(pixels), clone->GetConstBuffer());
  const uint8_t* row1 = static_cast<const uint8_t*>(clone->GetConstRow(1));
  EXPECT_EQ(4, row1[0]);
  EXPECT_EQ(6, row1[2]);
}

TEST(ImageBuffer, ReallocatesWhenTheGeometryChanges)
{
  ImageBuffer buffer;
  ImageAccessor view;
  // Before any geometry is set, asking for an accessor succeeds and gives a view without a buffer.
  buffer.GetWritableAccessor(view);
  EXPECT_EQ(nullptr, view.GetConstBuffer());

  buffer.SetFormat(PixelFormat_Grayscale16);
  buffer.SetWidth(4);
  buffer.SetHeight(3);
  buffer.GetWritableAccessor(view);
  EXPECT_EQ(8u, view.GetPitch());
  EXPECT_EQ(3u, view.GetHeight());
  EXPECT_NE(nullptr, view.GetConstBuffer());
  // Pitch 8 x 3 rows = 24 bytes: writes the whole block.
  memset(view.GetBuffer(), 0, 24);

  ImageAccessor readOnly;
  buffer.GetReadOnlyAccessor(readOnly);
  EXPECT_TRUE(readOnly.IsReadOnly());
  EXPECT_EQ(view.GetConstBuffer(), readOnly.GetConstBuffer()); // Unchanged: same block

  // The setters stand outside GetRaisedCode, so they must accept this geometry without throwing:
  // the pitch of 3 x 2^31 bytes is refused only when an accessor is requested.
  buffer.SetWidth(1u << 31);
  buffer.SetFormat(PixelFormat_RGB24);
  EXPECT_EQ(ErrorCode_NotEnoughMemory, GetRaisedCode([&] { buffer.GetWritableAccessor(view); }));
}
