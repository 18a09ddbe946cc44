// Tests of WebViewerRoutes: the name of the JPEG route and the JSON it answers.
#include "http/WebViewerRoutes.h"

#include "TestDicomFactory.h"
#include "images/PixelDataReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/ofstd/ofstd.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>

using namespace KraleDevServer;

namespace
{
  // Decodes the answer's Base64 JPEG to its 8-bit samples.
  std::vector<int> DecodeJpeg(unsigned int& width, unsigned int& height, unsigned int& components,
                              const Json::Value& answer)
  {
    // decodeBase64 allocates this buffer with new[], hence the delete[] at the end.
    unsigned char* bytes = nullptr;
    const size_t length =
        OFStandard::decodeBase64(answer["Velkora"]["PixelData"].asString().c_str(), bytes);

    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The standard one ends the process on a fatal error, so a broken JPEG stops the
    // test program instead of failing one test.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // libjpeg reads from `bytes` in place, so the buffer must outlive the decompression.
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output dimensions are set by jpeg_start_decompress, so they cannot be read any earlier.
    width = info.output_width;
    height = info.output_height;
    components = info.output_components;
    std::vector<unsigned char> pixels(width * height * components);
    while (info.output_scanline < info.output_height)
    {
      // Rows are packed without padding: component c of pixel (x, y) lies at (y * width + x) *
      // components + c. jpeg_read_scanlines advances output_scanline, which ends the loop.
      JSAMPROW row = &pixels[info.output_scanline * width * components];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] bytes;
    return std::vector<int>(pixels.begin(), pixels.end());
  }

  // Builds a one-frame, one-sample image and encodes it at quality 100. The rows follow from the
  // number of values, which must be a multiple of `columns`: 64 values in 8 columns give 8 rows.
  Json::Value EncodeImage(unsigned int bits, bool isSigned, const std::vector<int64_t>& values,
                          unsigned int columns)
  {
    TestDicomFactory::ImageSpec spec;
    spec.columns = columns;
    spec.rows = static_cast<unsigned int>(values.size()) / columns;
    spec.bitsAllocated = bits;
    spec.isSigned = isSigned;
    spec.values = values;
    std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
    // `file` owns the data set the reader is built on, so it stays in scope until Encode has
    // returned.
    const PixelDataReader reader(*file->getDataset());
    return WebViewerRoutes::Encode(reader, 0, 100);
  }
} // namespace

TEST(WebViewerRoutes, ParseName)
{
  int quality;
  std::string instance;
  unsigned int frame;
  // The instance may itself contain a dash: "ab12-cd34" runs from the first dash to the
  // underscore, and the 7 after it is the frame.
  ASSERT_TRUE(WebViewerRoutes::ParseName(quality, instance, frame, "jpeg50-ab12-cd34_7"));
  EXPECT_EQ(50, quality);
  EXPECT_EQ("ab12-cd34", instance);
  EXPECT_EQ(7u, frame);

  // Each name breaks one part: no quality, a quality that is not a number, no frame, an empty
  // instance, a frame that is not a number, another prefix, a quality of 5000, an empty frame.
  const char* bad[] = {"jpeg-ab_0",   "jpegX-ab_0", "jpeg50-ab",     "jpeg50-_0",
                       "jpeg50-ab_x", "png50-ab_0", "jpeg5000-ab_0", "jpeg50-ab_"};
  for (const char* name : bad)
    EXPECT_FALSE(WebViewerRoutes::ParseName(quality, instance, frame, name)) << name;
}

TEST(WebViewerRoutes, SixteenBitImagesAreStretchedBetweenTheirMinimumAndMaximum)
{
  // 8 x 8 pixels, so that the JPEG's blocks keep the extremes exact at quality 100.
  std::vector<int64_t> values(64, -1000);
  // Rows 0 to 3 keep -1000 and rows 4 to 7 get 3000, so pixel 0 is the minimum and pixel 63 the
  // maximum.
  for (size_t i = 32; i < 64; i++)
    values[i] = 3000;
  const Json::Value answer = EncodeImage(16, true, values, 8);
  const Json::Value& velkora = answer["Velkora"];
  EXPECT_TRUE(velkora["Stretched"].asBool());
  EXPECT_TRUE(velkora["IsSigned"].asBool());
  EXPECT_EQ("Jpeg", velkora["Compression"].asString());
  EXPECT_EQ(-1000, velkora["StretchLow"].asInt());
  EXPECT_EQ(3000, velkora["StretchHigh"].asInt());

  unsigned int width, height, components;
  const std::vector<int> pixels = DecodeJpeg(width, height, components, answer);
  EXPECT_EQ(8u, width);
  EXPECT_EQ(1u, components);
  // The minimum maps to 0 and the maximum to 255; the tolerance leaves room for JPEG rounding.
  EXPECT_NEAR(0, pixels[0], 2);
  EXPECT_NEAR(255, pixels[63], 2);
}

TEST(WebViewerRoutes, FlatFramesDecodeToTheirValue)
{
  // With equal minimum and maximum the window would have no width, so 255 is added to the low end:
  // 1024 to 1279. The value sits at the low end and decodes to 0, which maps back to 1024.
  const Json::Value answer = EncodeImage(16, false, std::vector<int64_t>(64, 1024), 8);
  const Json::Value& velkora = answer["Velkora"];
  EXPECT_EQ(1024, velkora["StretchLow"].asInt());
  EXPECT_EQ(1024 + 255, velkora["StretchHigh"].asInt());
  unsigned int width, height, components;
  EXPECT_NEAR(0, DecodeJpeg(width, height, components, answer)[10], 1);

  // Near the top of the range the window goes below the value instead.
  const Json::Value top = EncodeImage(16, false, std::vector<int64_t>(64, 65535), 8);
  // 65535 + 255 would not fit in 16 unsigned bits, so the window becomes 65280 to 65535.
  EXPECT_EQ(65535 - 255, top["Velkora"]["StretchLow"].asInt());
  EXPECT_EQ(65535, top["Velkora"]["StretchHigh"].asInt());
}

TEST(WebViewerRoutes, EightBitImagesAreSentAsTheyAre)
{
  std::vector<int64_t> values(64, 10);
  const Json::Value answer = EncodeImage(8, false, values, 8);
  EXPECT_FALSE(answer["Velkora"]["Stretched"].asBool());
  EXPECT_FALSE(answer["Velkora"]["IsSigned"].asBool());
  // Without stretching there is no window to report, and the samples come back as they went in:
  // 10, give or take 1.
  EXPECT_FALSE(answer["Velkora"].isMember("StretchLow"));
  unsigned int width, height, components;
  EXPECT_NEAR(10, DecodeJpeg(width, height, components, answer)[5], 1);
}
