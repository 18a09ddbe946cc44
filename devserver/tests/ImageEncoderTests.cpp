// Tests of ImageEncoder: PAM and PNG byte layouts.
#include "images/ImageEncoder.h"

#include <gtest/gtest.h>

using namespace KraleDevServer;

// Encodes images of a few pixels and compares the result with bytes written out by hand. PAM is
// compared whole, header and pixels, while for PNG the signature and fields at fixed offsets are
// checked, since its pixels are compressed.
TEST(ImageEncoder, PamOfSixteenBitsIsBigEndian)
{
  RenderedImage image;
  image.Allocate(RenderedFormat_Grayscale16, 2, 1);
  image.SetWord(0, 0x0102);
  image.SetWord(1, 0xfffe);
  const std::string pam = ImageEncoder::EncodePam(image);
  const std::string header =
      "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n";
  // Two pixels of two bytes each follow the header.
  ASSERT_EQ(header.size() + 4, pam.size());
  EXPECT_EQ(header, pam.substr(0, header.size()));
  EXPECT_EQ(std::string("\x01\x02\xff\xfe", 4), pam.substr(header.size()));
}

TEST(ImageEncoder, PamOfColour)
{
  RenderedImage image;
  image.Allocate(RenderedFormat_Rgb24, 1, 1);
  image.pixels = {1, 2, 3};
  EXPECT_EQ(
      std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\x01\x02\x03"),
      ImageEncoder::EncodePam(image));
}

TEST(ImageEncoder, PngHeaderSaysDepthAndColourType)
{
  struct Case
  {
    RenderedFormat format;
    int depth;
    int colourType;
  };
  const Case cases[] = {{RenderedFormat_Grayscale8, 8, 0},
                        {RenderedFormat_Grayscale16, 16, 0},
                        {RenderedFormat_Rgb24, 8, 2}};
  for (const Case& c : cases)
  {
    RenderedImage image;
    // Width and height differ, so swapping them would show.
    image.Allocate(c.format, 3, 2);
    const std::string png = ImageEncoder::EncodePng(image);
    // An 8-byte signature, then chunk length and type, put the width at 16 to 19, the height at 20
    // to 23, depth at 24 and colour type at 25.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    EXPECT_EQ(3, static_cast<unsigned char>(png[19])); // width, last byte
    EXPECT_EQ(2, static_cast<unsigned char>(png[23])); // height, last byte
    EXPECT_EQ(c.depth, png[24]);
    EXPECT_EQ(c.colourType, png[25]);
  }
}
