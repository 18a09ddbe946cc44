// The CT loader against a scripted server: geometry from the series' tags, the order and quality
// of the slice downloads, and which answers end up in the volume.
#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"

#include "Geometry/SlicesSorter.h"
#include "Geometry/VolumeImageGeometry.h"
#include "Images/Image.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Messages/ObserverBase.h"
#include "Toolbox/Toolbox.h"
#include "support/TestLoadersContext.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  const unsigned int WIDTH = 4;
  const unsigned int HEIGHT = 3;

  struct SliceSpec
  {
    std::string position; // ImagePositionPatient
    std::string orientation = "1\\0\\0\\0\\1\\0";
    std::string spacing = "0.5\\0.75";
    unsigned int columns = WIDTH;
    std::string pixelRepresentation = "1";
    std::string frames = "";
  };

  Json::Value Tag(const std::string& value)
  {
    Json::Value tag;
    tag["Type"] = "String";
    tag["Value"] = value;
    return tag;
  }

  // The answer of "/series/.../instances-tags": instance "i<k>" is the k-th given slice.
  std::string MakeSeries(const std::vector<SliceSpec>& slices)
  {
    Json::Value series(Json::objectValue);
    for (size_t k = 0; k < slices.size(); k++)
    {
      const SliceSpec& s = slices[k];
      Json::Value tags;
      tags["0020,000d"] = Tag("1.2.3");
      tags["0020,000e"] = Tag("1.2.3.4");
      tags["0008,0018"] = Tag("1.2.3.4." + std::to_string(k));
      tags["0008,0016"] = Tag("1.2.840.10008.5.1.4.1.1.2");
      tags["0028,0011"] = Tag(std::to_string(s.columns));
      tags["0028,0010"] = Tag(std::to_string(HEIGHT));
      tags["0028,0100"] = Tag("16");
      tags["0028,0101"] = Tag("16");
      tags["0028,0102"] = Tag("15");
      tags["0028,0103"] = Tag(s.pixelRepresentation);
      tags["0028,0002"] = Tag("1");
      tags["0028,0004"] = Tag("MONOCHROME2");
      tags["0028,0030"] = Tag(s.spacing);
      tags["0020,0032"] = Tag(s.position);
      tags["0020,0037"] = Tag(s.orientation);
      if (!s.frames.empty())
      {
        tags["0028,0008"] = Tag(s.frames);
      }
      series["i" + std::to_string(k)] = tags;
    }
    return series.toStyledString();
  }

  std::vector<SliceSpec> ZSlices(const std::vector<double>& z)
  {
    std::vector<SliceSpec> slices;
    for (double depth : z)
    {
      SliceSpec s;
      s.position = "-10\\-20\\" + std::to_string(depth);
      slices.push_back(s);
    }
    return slices;
  }

  // A signed 16-bit slice filled with one value: PAM carries the bits as unsigned 16-bit values.
  std::string MakePam(int16_t value, unsigned int width = WIDTH)
  {
    Velkora::Image image(Velkora::PixelFormat_Grayscale16, width, HEIGHT);
    for (unsigned int y = 0; y < HEIGHT; y++)
      for (unsigned int x = 0; x < width; x++)
        static_cast<uint16_t*>(image.GetRow(y))[x] = static_cast<uint16_t>(value);
    return Velkora::ImageTestEncoders::EncodePam(image);
  }

  // A web-viewer JPEG answer of black pixels, stretched to `value` (its low end).
  std::string MakeJpegAnswer(int16_t value)
  {
    Velkora::Image gray(Velkora::PixelFormat_Grayscale8, WIDTH, HEIGHT);
    for (unsigned int y = 0; y < HEIGHT; y++)
      for (unsigned int x = 0; x < WIDTH; x++)
        static_cast<uint8_t*>(gray.GetRow(y))[x] = 0;
    std::string base64;
    Velkora::Toolbox::EncodeBase64(base64, Velkora::ImageTestEncoders::EncodeJpeg(gray, 90));
    Json::Value answer;
    answer["Velkora"]["PixelData"] = base64;
    answer["Velkora"]["Stretched"] = true;
    answer["Velkora"]["StretchLow"] = value;
    answer["Velkora"]["StretchHigh"] = value + 255;
    answer["Velkora"]["Compression"] = "Jpeg";
    return answer.toStyledString();
  }

  class MessageCounter : public ObserverBase<MessageCounter>
  {
  public:
    unsigned int geometry = 0, content = 0, ready = 0;

    void OnGeometry(const DicomVolumeImage::GeometryReadyMessage&) { geometry++; }
    void OnContent(const DicomVolumeImage::ContentUpdatedMessage&) { content++; }
    void OnReady(const VelkoraSeriesVolumeProgressiveLoader::VolumeImageReadyInHighQuality&)
    {
      ready++;
    }
  };

  class SeriesLoader : public ::testing::Test
  {
  protected:
    TestLoadersContext context;
    std::shared_ptr<DicomVolumeImage> volume = std::make_shared<DicomVolumeImage>();
    std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> loader;
    std::shared_ptr<MessageCounter> counter = std::make_shared<MessageCounter>();

    void Create(bool progressive)
    {
      loader = VelkoraSeriesVolumeProgressiveLoader::CreateLoader(context, volume, progressive);
      loader->SetSeriesPriority(-100);
      loader->SetSlicesPriority(-100);
      counter->Subscribe(*loader, &MessageCounter::OnGeometry);
      counter->Subscribe(*loader, &MessageCounter::OnContent);
      counter->Subscribe(*loader, &MessageCounter::OnReady);
    }

    FakeOracle& Oracle() { return context.GetOracle(); }

    void AnswerSeries(const std::string& body)
    {
      ASSERT_EQ(1u, Oracle().GetRunningCount());
      Oracle().Succeed(Oracle().FindRunning("/series/s/instances-tags"), body);
    }

    // The URI of the oldest running command (one at a time runs in the high queue).
    std::string RunningUri()
    {
      const IOracleCommand& command = context.GetOracle().GetRunning(0);
      if (command.GetKind() == IOracleCommand::Type_GetVelkoraImage)
        return dynamic_cast<const GetVelkoraImageCommand&>(command).GetUri();
      return dynamic_cast<const GetVelkoraWebViewerJpegCommand&>(command).GetUri();
    }

    int16_t Voxel(unsigned int z)
    {
      Velkora::ImageAccessor slice;
      volume->GetPixelData().GetAxialSliceAccessor(slice, z);
      return static_cast<const int16_t*>(slice.GetConstRow(1))[2];
    }
  };
} // namespace

TEST_F(SeriesLoader, GeometryFromTheSortedSlices)
{
  Create(true);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({5, -5, 0, 2.5, -2.5})));

  ASSERT_TRUE(loader->HasGeometry());
  const VolumeImageGeometry& geometry = loader->GetImageGeometry();
  EXPECT_EQ(WIDTH, geometry.GetWidth());
  EXPECT_EQ(HEIGHT, geometry.GetHeight());
  EXPECT_EQ(5u, geometry.GetDepth());
  EXPECT_DOUBLE_EQ(-5, geometry.GetAxialPlane().GetOrigin()[2]);
  EXPECT_DOUBLE_EQ(0.75, geometry.GetVoxelSize(ProjectionAxis_Axial)[0]); // column spacing
  EXPECT_DOUBLE_EQ(0.5, geometry.GetVoxelSize(ProjectionAxis_Axial)[1]);
  EXPECT_DOUBLE_EQ(2.5, geometry.GetVoxelSize(ProjectionAxis_Axial)[2]);
  EXPECT_TRUE(volume->HasGeometry());
  EXPECT_EQ(Velkora::PixelFormat_SignedGrayscale16, volume->GetPixelData().GetFormat());
  EXPECT_EQ(1u, counter->geometry);

  // The first download is slice 0 (the position starts there) at full quality, then its
  // neighbour as a JPEG 90 preview. Slice 0 is "i1", at z = -5.
  EXPECT_EQ("/instances/i1/image-int16", RunningUri());
  Oracle().Succeed(0, MakePam(-7), "Content-Type: image/x-portable-arbitrarymap");
  EXPECT_EQ(-7, Voxel(0));
  EXPECT_EQ(1u, counter->content);
  EXPECT_EQ("/web-viewer/instances/jpeg90-i4_0", RunningUri()); // z = -2.5
}

TEST_F(SeriesLoader, GeometryFailuresNameTheirCause)
{
  const auto irregular = ZSlices({0, 2.5, 5.002});
  auto rotated = ZSlices({0, 2.5, 5});
  rotated[1].orientation = "0\\1\\0\\0\\0\\1"; // three normals: none is shared
  rotated[2].orientation = "1\\0\\0\\0\\0\\1";
  auto unsignedPixels = ZSlices({0, 2.5});
  unsignedPixels[1].pixelRepresentation = "0";
  auto narrower = ZSlices({0, 2.5});
  narrower[1].columns = WIDTH - 1;
  auto spacing = ZSlices({0, 2.5});
  spacing[1].spacing = "0.5\\0.7501";
  auto multiframe = ZSlices({0, 2.5});
  multiframe[0].frames = "2";

  const struct
  {
    std::vector<SliceSpec> slices;
    Velkora::ErrorCode code;
    const char* text;
  } cases[] = {
      {irregular, Velkora::ErrorCode_BadGeometry,
       "The origins of the slices of a volume image are not regularly spaced"},
      {rotated, Velkora::ErrorCode_ParameterOutOfRange,
       "Cannot sort the 3D slices of a DICOM series"},
      {unsignedPixels, Velkora::ErrorCode_IncompatibleImageFormat,
       "The pixel format changes across the slices of the volume image"},
      {narrower, Velkora::ErrorCode_IncompatibleImageSize,
       "The width/height of slices are not constant in the volume image"},
      {spacing, Velkora::ErrorCode_BadGeometry,
       "The pixel spacing of the slices change across the volume image"},
      {multiframe, Velkora::ErrorCode_BadGeometry,
       "This class does not support multi-frame images"},
  };
  for (const auto& c : cases)
  {
    SlicesSorter slices;
    Json::Value body;
    Json::Reader().parse(MakeSeries(c.slices), body);
    for (const std::string& id : body.getMemberNames())
    {
      Velkora::DicomMap tags;
      tags.ReadFromTagsJson(body[id], false, false);
      auto parameters = std::make_unique<DicomInstanceParameters>(tags);
      const PlaneGeometry plane = parameters->GetGeometry();
      slices.Add(plane, parameters.release());
    }
    VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry geometry;
    try
    {
      geometry.ComputeGeometry(slices);
      ADD_FAILURE() << c.text;
    }
    catch (const Velkora::VelkoraException& e)
    {
      EXPECT_EQ(c.code, e.GetErrorCode()) << c.text;
      EXPECT_EQ(std::string(c.text), e.GetDetails());
    }
  }
}

TEST_F(SeriesLoader, ASingleSliceGetsASpacingOfOne)
{
  Create(true);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({12})));
  EXPECT_DOUBLE_EQ(1.0, loader->GetImageGeometry().GetVoxelSize(ProjectionAxis_Axial)[2]);
  EXPECT_EQ(1u, loader->GetImageGeometry().GetDepth());
}

TEST_F(SeriesLoader, ExactPixelsReplaceAPreviewButALatePreviewIsIgnored)
{
  Create(true);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({0, 2.5})));

  // The plan of two slices from slice 0: (0, exact), (1, JPEG 90), (1, exact).
  EXPECT_EQ("/instances/i0/image-int16", RunningUri());
  Oracle().Succeed(0, MakePam(100), "Content-Type: image/x-portable-arbitrarymap");
  EXPECT_EQ("/web-viewer/instances/jpeg90-i1_0", RunningUri());

  // Keep the preview's command, answer the exact pixels of slice 1 first.
  std::vector<unsigned int> counts;
  Oracle().Succeed(0, MakeJpegAnswer(-300));
  EXPECT_EQ(-300, Voxel(1));
  loader->GetSlicesCountByQuality(counts);
  EXPECT_EQ((std::vector<unsigned int>{0, 1, 1}), counts);

  EXPECT_EQ("/instances/i1/image-int16", RunningUri());
  Oracle().Succeed(0, MakePam(200), "Content-Type: image/x-portable-arbitrarymap");
  EXPECT_EQ(200, Voxel(1));
  EXPECT_EQ(1u, counter->ready);
  EXPECT_TRUE(loader->IsVolumeImageReadyInHighQuality());
  loader->GetSlicesCountByQuality(counts);
  EXPECT_EQ((std::vector<unsigned int>{0, 0, 2}), counts);
  EXPECT_EQ(3u, counter->content);
}

TEST_F(SeriesLoader, ScrollingTheAxialViewReplansAroundItsSlice)
{
  Create(false);
  loader->LoadSeries("s");
  std::vector<double> z;
  for (int k = 0; k < 30; k++)
    z.push_back(k * 2.0);
  AnswerSeries(MakeSeries(ZSlices(z)));
  EXPECT_EQ("/instances/i0/image-int16", RunningUri());

  // The axial view moves to slice 20: the four downloads already handed to the scheduler
  // complete, then the plan goes on from slice 20.
  const PlaneGeometry plane = loader->GetImageGeometry().GetSlicePlane(ProjectionAxis_Axial, 20);
  std::unique_ptr<IVolumeSlicer::IExtractedSlice> slice = loader->CutSlice(plane);
  EXPECT_TRUE(slice->IsValid());
  EXPECT_EQ(0u, slice->GetRevision()); // the slice's own revision: nothing arrived yet
  std::vector<std::string> order;
  for (int i = 0; i < 7; i++)
  {
    order.push_back(RunningUri());
    Oracle().Succeed(0, MakePam(1), "Content-Type: image/x-portable-arbitrarymap");
  }
  const std::vector<std::string> expected = {
      "/instances/i0/image-int16", "/instances/i1/image-int16",  "/instances/i2/image-int16",
      "/instances/i3/image-int16", "/instances/i20/image-int16", "/instances/i21/image-int16",
      "/instances/i19/image-int16"};
  EXPECT_EQ(expected, order);
  EXPECT_EQ(1u, loader->CutSlice(plane)->GetRevision());
}

TEST_F(SeriesLoader, AWrongSliceSizeStopsThatDownloadChainOnly)
{
  Create(false);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({0, 2.5})));
  // The messaging core contains the loader's error; the volume keeps its zeros.
  Oracle().Succeed(0, MakePam(9, WIDTH + 1), "Content-Type: image/x-portable-arbitrarymap");
  EXPECT_EQ(0, Voxel(0));
  EXPECT_EQ(0u, counter->content);
}

TEST_F(SeriesLoader, LoadsOnlyOnceAndNeedsAnObjectBody)
{
  Create(true);
  loader->LoadSeries("s");
  EXPECT_THROW(loader->LoadSeries("s"), Velkora::VelkoraException);
  AnswerSeries("[1, 2]");
  EXPECT_FALSE(loader->HasGeometry());
  EXPECT_FALSE(volume->HasGeometry());
}
