// Tests of ImageRenderer (with PixelDataReader): the values behind the preview, image-uint16,
// image-int16 and web-viewer images.
#include "images/ImageRenderer.h"

#include "TestDicomFactory.h"
#include "common/HttpError.h"
#include "dicom/DicomFileLoader.h"
#include "images/PixelDataReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace KraleDevServer;

namespace
{
  // Builds small DICOM images in memory, reads them through PixelDataReader and compares the
  // rendered pixels with values worked out by hand. The path is the same in most tests: a spec
  // becomes a file, a reader is opened on its dataset, and a rendering of one frame fills a
  // RenderedImage. The later tests check the reader itself, for several frames and for a
  // big-endian file, and the refusal of layouts it does not support.
  std::unique_ptr<DcmFileFormat> MakeImage(unsigned int bits, bool isSigned,
                                           const std::vector<int64_t>& values,
                                           const std::string& photometric = "MONOCHROME2",
                                           unsigned int samples = 1)
  {
    TestDicomFactory::ImageSpec spec;
    spec.rows = 1;
    // The image is a single row: six values with three samples per pixel make two columns.
    spec.columns = static_cast<unsigned int>(values.size() / samples);
    spec.samples = samples;
    spec.bitsAllocated = bits;
    spec.isSigned = isSigned;
    spec.photometric = photometric;
    spec.values = values;
    return TestDicomFactory::CreateImage(spec);
  }

  // GetWord() gives the bare 16 bits. With `asSigned` they are read as two's complement, so 0xfc18
  // becomes -1000 and not 64536.
  std::vector<int> Words(const RenderedImage& image, bool asSigned)
  {
    std::vector<int> result;
    // Widened before the multiplication, so the pixel count is not limited to 32 bits.
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; i++)
      result.push_back(asSigned ? static_cast<int16_t>(image.GetWord(i)) : image.GetWord(i));
    return result;
  }

  std::vector<int> Bytes(const RenderedImage& image)
  {
    return std::vector<int>(image.pixels.begin(), image.pixels.end());
  }
} // namespace

TEST(ImageRenderer, Unsigned16ClampsToItsRange)
{
  struct Case
  {
    unsigned int bits;
    bool isSigned;
    std::vector<int64_t> values;
    std::vector<int> expected;
  };
  // Values out of range are clamped, not wrapped: keeping the low 16 bits of 70000 would give
  // 4464, and of 2147483648 would give 0.
  const Case cases[] = {
      {16, false, {0, 1, 65535}, {0, 1, 65535}},
      {16, true, {-1000, 0, 32767}, {0, 0, 32767}},             // negative values become 0
      {32, false, {70000, 5, 2147483648LL}, {65535, 5, 65535}}, // large values saturate
      {8, false, {0, 200, 255}, {0, 200, 255}},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<DcmFileFormat> file = MakeImage(c.bits, c.isSigned, c.values);
    const PixelDataReader reader(*file->getDataset());
    RenderedImage image;
    ImageRenderer::RenderUnsigned16(image, reader, 0);
    EXPECT_EQ(RenderedFormat_Grayscale16, image.format);
    EXPECT_EQ(c.expected, Words(image, false));
  }
}

TEST(ImageRenderer, Signed16ClampsToItsRange)
{
  struct Case
  {
    unsigned int bits;
    bool isSigned;
    std::vector<int64_t> values;
    std::vector<int> expected;
  };
  // The unsigned 40000 must stop at 32767; its bits taken as signed would be -25536.
  const Case cases[] = {
      {16, true, {-32768, -1000, 32767}, {-32768, -1000, 32767}},
      {16, false, {40000, 1, 0}, {32767, 1, 0}},
      {32, true, {-100000, 100000, -5}, {-32768, 32767, -5}},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<DcmFileFormat> file = MakeImage(c.bits, c.isSigned, c.values);
    const PixelDataReader reader(*file->getDataset());
    RenderedImage image;
    ImageRenderer::RenderSigned16(image, reader, 0);
    EXPECT_EQ(c.expected, Words(image, true));
  }
}

TEST(ImageRenderer, StoredBitsAreMaskedAndSignExtended)
{
  // 12 bits stored in 16: the upper four bits carry garbage that must not leak into values.
  TestDicomFactory::ImageSpec spec;
  spec.rows = 1;
  spec.columns = 3;
  spec.bitsStored = 12;
  spec.isSigned = true;
  // Bit 11 is the sign: 0x0fff is 4095 - 4096 = -1 and 0x0800 is 2048 - 4096 = -2048. Read as
  // plain 16-bit numbers both would be positive.
  spec.values = {0x0fff, 0x0800, 0x07ff}; // -1, -2048, 2047
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  const PixelDataReader reader(*file->getDataset());
  EXPECT_EQ(-1, reader.GetSample(0, 0, 0));
  EXPECT_EQ(-2048, reader.GetSample(0, 1, 0));
  EXPECT_EQ(2047, reader.GetSample(0, 2, 0));
}

TEST(ImageRenderer, PreviewStretchesTheFrameRange)
{
  std::unique_ptr<DcmFileFormat> file = MakeImage(16, true, {-1000, 0, 1000});
  const PixelDataReader reader(*file->getDataset());
  RenderedImage image;
  ImageRenderer::RenderPreview(image, reader, 0, ImageRenderer::PreviewWindow());
  EXPECT_EQ(RenderedFormat_Grayscale8, image.format);
  // Without a window the lowest and highest value of the frame become 0 and 255. The middle is
  // 1000 * 255 / 2000 = 127.5, rounded up to 128.
  EXPECT_EQ(std::vector<int>({0, 128, 255}), Bytes(image));
}

TEST(ImageRenderer, PreviewOfMonochrome1IsInverted)
{
  std::unique_ptr<DcmFileFormat> file = MakeImage(8, false, {0, 255}, "MONOCHROME1");
  const PixelDataReader reader(*file->getDataset());
  RenderedImage image;
  ImageRenderer::RenderPreview(image, reader, 0, ImageRenderer::PreviewWindow());
  // In MONOCHROME1 the lowest value is shown as white.
  EXPECT_EQ(std::vector<int>({255, 0}), Bytes(image));
}

TEST(ImageRenderer, PreviewAppliesTheWindowInRescaledUnits)
{
  // Stored 1024 is 0 HU with intercept -1024; a window of 0 +/- 50 HU.
  std::unique_ptr<DcmFileFormat> file = MakeImage(16, false, {974, 1024, 1074, 0});
  const PixelDataReader reader(*file->getDataset());
  ImageRenderer::PreviewWindow window;
  window.hasWindow = true;
  window.center = 0.5; // the window's centre value lies between two 8-bit steps otherwise
  window.width = 101;
  // Added to the stored value before the window applies: 974, 1024 and 1074 become -50, 0 and 50,
  // and the stored 0 becomes -1024.
  window.intercept = -1024;
  RenderedImage image;
  ImageRenderer::RenderPreview(image, reader, 0, window);
  // In the linear window function of DICOM, centre 0.5 and width 101 put the edges at -50 and 50.
  // The value 0 lies halfway, 127.5 rounded to 128, and -1024 is clamped to 0.
  EXPECT_EQ(std::vector<int>({0, 128, 255, 0}), Bytes(image));
}

TEST(ImageRenderer, ColourImages)
{
  std::unique_ptr<DcmFileFormat> file = MakeImage(8, false, {255, 0, 0, 10, 20, 30}, "RGB", 3);
  const PixelDataReader reader(*file->getDataset());
  RenderedImage image;
  ImageRenderer::RenderPreview(image, reader, 0, ImageRenderer::PreviewWindow());
  EXPECT_EQ(RenderedFormat_Rgb24, image.format);
  EXPECT_EQ(std::vector<int>({255, 0, 0, 10, 20, 30}), Bytes(image));

  // A crafted file calling its colours signed shows its stored bytes (not an undefined
  // conversion of negative values).
  std::unique_ptr<DcmFileFormat> signedColours =
      MakeImage(8, true, {-116, 0, 127, -1, 20, 30}, "RGB", 3);
  const PixelDataReader signedReader(*signedColours->getDataset());
  ImageRenderer::RenderPreview(image, signedReader, 0, ImageRenderer::PreviewWindow());
  // The bytes come back as unsigned: -116 + 256 = 140 and -1 + 256 = 255.
  EXPECT_EQ(std::vector<int>({140, 0, 127, 255, 20, 30}), Bytes(image));

  // 16-bit renderings of a colour image do not exist.
  try
  {
    ImageRenderer::RenderUnsigned16(image, reader, 0);
    // Reached only if the call above did not throw.
    FAIL();
  }
  catch (const HttpError& error)
  {
    EXPECT_EQ(415, error.GetStatus());
  }
}

TEST(ImageRenderer, Stretched8MapsLowToZeroAndHighTo255)
{
  std::unique_ptr<DcmFileFormat> file = MakeImage(16, true, {-1000, 1000, 3000, -2000});
  const PixelDataReader reader(*file->getDataset());
  RenderedImage image;
  ImageRenderer::RenderStretched8(image, reader, 0, -1000, 3000);
  // The value 1000 is halfway from -1000 to 3000, so 127.5 is rounded to 128. -2000 lies below the
  // range and is clamped to 0.
  EXPECT_EQ(std::vector<int>({0, 128, 255, 0}), Bytes(image));
}

TEST(ImageRenderer, Stretched8RoundTripsThroughTheViewersMapping)
{
  // The viewer maps an 8-bit value p back with single-precision arithmetic: scaling = (high -
  // low) / 255, offset = low / scaling, p * scaling + offset * scaling clamped to its 16-bit
  // format and rounded half away from zero. Every value must come back within one step.
  struct Case
  {
    int64_t low, high;
    bool isSigned;
  };
  // The ranges cover both signs, the full 16 bits and spans below 255, where several 8-bit values
  // fall on one stored value.
  const Case cases[] = {{-1000, 3000, true}, {0, 4095, false},      {-32768, 32767, true},
                        {0, 65535, false},   {1024, 1279, false},   {0, 1, false},
                        {-3, 4, true},       {60000, 65535, false}, {-2048, -1000, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
    TestDicomFactory::ImageSpec spec;
    spec.isSigned = c.isSigned;
    spec.columns = 256;
    // Each value of the range once and in order, so pixel i holds low + i.
    for (int64_t value = c.low; value <= c.high; value++)
      spec.values.push_back(value);
    // Rounded up to whole rows of 256 and padded with `low`: -1000 to 3000 has 4001 values, which
    // take 16 rows and 95 padding pixels.
    spec.rows = static_cast<unsigned int>((spec.values.size() + 255) / 256);
    spec.values.resize(static_cast<size_t>(spec.rows) * spec.columns, c.low);
    std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
    const PixelDataReader reader(*file->getDataset());
    RenderedImage image;
    ImageRenderer::RenderStretched8(image, reader, 0, c.low, c.high);

    // Single precision as in the viewer, so that its rounding errors are part of what is measured.
    const float scaling = static_cast<float>(c.high - c.low) / 255.0f;
    const float offset = static_cast<float>(c.low) / scaling;
    const float minimum = c.isSigned ? -32768.0f : 0.0f;
    const float maximum = c.isSigned ? 32767.0f : 65535.0f;
    // The span of one 8-bit step. For 0 to 4095 it is about 16; for 0 to 1 it is 0.004, and since
    // `back` is a whole number the values must then return exactly.
    const double step = static_cast<double>(c.high - c.low) / 255.0;
    double worst = 0;
    for (size_t i = 0; i < spec.values.size(); i++)
    {
      const float mapped = static_cast<float>(image.pixels[i]) * scaling + offset * scaling;
      const float back = std::round(std::min(maximum, std::max(minimum, mapped)));
      worst = std::max(worst,
                       std::abs(static_cast<double>(back) - static_cast<double>(spec.values[i])));
    }
    EXPECT_LE(worst, step);
    EXPECT_EQ(0, image.pixels[0]);
    // Pixel high - low holds `high` itself; the pixels after it are padding.
    EXPECT_EQ(255, image.pixels[static_cast<size_t>(c.high - c.low)]);
  }
}

TEST(ImageRenderer, FramesOfAMultiFrameImage)
{
  TestDicomFactory::ImageSpec spec;
  spec.rows = 1;
  spec.columns = 2;
  spec.frames = 3;
  spec.bitsAllocated = 32;
  // Two values per frame. 2147483648 does not fit a signed 32-bit number, so it would turn
  // negative if the reader ignored that the image is unsigned.
  spec.values = {1, 2, 3, 4, 2147483648LL, 6};
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  const PixelDataReader reader(*file->getDataset());
  EXPECT_EQ(3u, reader.GetFrameCount());
  // One row of two columns with 4 bytes each.
  EXPECT_EQ(8u, reader.GetFrameSize());
  EXPECT_EQ(2147483648LL, reader.GetSample(2, 0, 0));
  int64_t low, high;
  // The range is that of frame 1 alone; the values of the other frames must not widen it.
  reader.GetRange(low, high, 1);
  EXPECT_EQ(3, low);
  EXPECT_EQ(4, high);

  const std::string all = reader.GetAllFrames();
  ASSERT_EQ(24u, all.size());
  // Frame 2 starts at byte 2 * 8 = 16. The length 4 is given because the literal begins with zero
  // bytes, at which a plain string would end.
  EXPECT_EQ(std::string("\x00\x00\x00\x80", 4), all.substr(16, 4)); // little-endian
}

TEST(ImageRenderer, ThirtyTwoBitValuesOfABigEndianFile)
{
  // A dose stored big-endian: each 32-bit value is four bytes, most significant first. DCMTK reads
  // the OW value as 16-bit words, so the words of a value would stay in the file's order.
  const std::vector<uint32_t> values = {1, 0x01020304, 0x80000000u, 70000};
  TestDicomFactory::ImageSpec spec;
  spec.rows = 1;
  spec.columns = 2;
  spec.frames = 2;
  spec.bitsAllocated = 32;
  spec.values.assign(values.begin(), values.end());
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  std::vector<Uint16> words; // high word first: written word by word, big-endian
  for (uint32_t value : values)
  {
    // 0x01020304 is split into 0x0102 and 0x0304. As DCMTK swaps the bytes within each word when
    // saving, the file then holds 01 02 03 04.
    words.push_back(static_cast<Uint16>(value >> 16));
    words.push_back(static_cast<Uint16>(value & 0xffff));
  }
  // Replaces the pixel data made by the factory, whose word order suits a little-endian file.
  ASSERT_TRUE(file->getDataset()
                  ->putAndInsertUint16Array(DCM_PixelData, words.data(),
                                            static_cast<unsigned long>(words.size()))
                  .good());
  const std::string path = ::testing::TempDir() + "krale-big-endian-dose.dcm";
  ASSERT_TRUE(file->saveFile(path.c_str(), EXS_BigEndianExplicit).good());
  std::ifstream stream(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(stream)),
                          std::istreambuf_iterator<char>());
  // Makes sure that the file really holds its values most significant byte first; otherwise the
  // reads below would prove nothing about the byte order.
  ASSERT_NE(std::string::npos, bytes.find(std::string("\x01\x02\x03\x04", 4))); // big-endian

  std::string error;
  std::unique_ptr<DcmFileFormat> loaded = DicomFileLoader::LoadFile(error, path, false);
  // Removed before the check, so that a failed load leaves no file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(loaded) << error;
  const PixelDataReader reader(*loaded->getDataset());
  // The second value, at index 1 of frame 0. Words left in the file's order would give 0x03040102.
  EXPECT_EQ(0x01020304, reader.GetSample(0, 1, 0));
  EXPECT_EQ(0x80000000LL, reader.GetSample(1, 0, 0));
  EXPECT_EQ(70000, reader.GetSample(1, 1, 0));
  const std::string all = reader.GetAllFrames();
  ASSERT_EQ(16u, all.size());
  // The frames are handed out little-endian whatever the order in the file; the second value
  // starts at byte 4.
  EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), all.substr(4, 4));
}

TEST(ImageRenderer, UnsupportedLayoutsAreRefused)
{
  TestDicomFactory::ImageSpec spec;
  spec.values = {1, 2, 3, 4};
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  // Changes the header element and leaves the pixel data as it was, so the refusal rests on the
  // number of bits.
  file->getDataset()->putAndInsertUint16(DCM_BitsAllocated, 12);
  try
  {
    // The layout is checked on construction, so an unsupported image fails before a sample is
    // read.
    const PixelDataReader reader(*file->getDataset());
    FAIL();
  }
  catch (const HttpError& error)
  {
    EXPECT_EQ(415, error.GetStatus());
    EXPECT_EQ("Image not supported: 12 bits allocated", error.GetDetails());
  }

  file->getDataset()->findAndDeleteElement(DCM_PixelData);
  EXPECT_THROW(PixelDataReader reader(*file->getDataset()), HttpError);
}
