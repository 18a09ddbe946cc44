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
  // Width and height differ so that swapping them would show.
  const unsigned int WIDTH = 4;
  const unsigned int HEIGHT = 3;

  // The tags that vary between tests. The defaults describe a valid signed axial slice, so a test
  // overrides just the value it is about. Backslashes separate the components of a DICOM value.
  struct SliceSpec
  {
    std::string position; // ImagePositionPatient
    // Direction of the rows, then of the columns: +x and +y, which makes the normal +z.
    std::string orientation = "1\\0\\0\\0\\1\\0";
    // DICOM gives the distance between rows first, then between columns: 0.5 is vertical and 0.75
    // horizontal.
    std::string spacing = "0.5\\0.75";
    unsigned int columns = WIDTH;
    // "1" means signed pixels, "0" unsigned.
    std::string pixelRepresentation = "1";
    // Left empty, the number of frames is omitted from the answer altogether.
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
    // Created as an object, since a default Json::Value would be written as null if there were no
    // slices.
    Json::Value series(Json::objectValue);
    for (size_t k = 0; k < slices.size(); k++)
    {
      const SliceSpec& s = slices[k];
      Json::Value tags;
      tags["0020,000d"] = Tag("1.2.3");
      tags["0020,000e"] = Tag("1.2.3.4");
      // The instance identifier differs per slice, while the study and series identifiers above
      // are shared.
      tags["0008,0018"] = Tag("1.2.3.4." + std::to_string(k));
      tags["0008,0016"] = Tag("1.2.840.10008.5.1.4.1.1.2");
      tags["0028,0011"] = Tag(std::to_string(s.columns));
      tags["0028,0010"] = Tag(std::to_string(HEIGHT));
      // 16 bits allocated, 16 stored, highest bit 15: the samples fill the whole word.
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
      // std::to_string() writes six decimals, enough to keep small irregularities such as 5.002.
      s.position = "-10\\-20\\" + std::to_string(depth);
      slices.push_back(s);
    }
    return slices;
  }

  // A signed 16-bit slice filled with one value: PAM carries the bits as unsigned 16-bit values.
  std::string MakePam(int16_t value, unsigned int width = WIDTH)
  {
    // The conversion to unsigned keeps the bit pattern: -7 is stored as 65529 and is -7 again when
    // read as a signed 16-bit value.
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
    // A range of 255 makes one grey level worth one unit. For -300 it runs from -300 to -45, and
    // black gives -300.
    answer["Velkora"]["StretchHigh"] = value + 255;
    answer["Velkora"]["Compression"] = "Jpeg";
    return answer.toStyledString();
  }

  // Counts the loader's messages, so that tests can tell how often something was announced and not
  // just that it was.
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
    // Declared first, hence destroyed last: the fixture lets go of the loader and the counter
    // before the context they were used with.
    TestLoadersContext context;
    // Shared with the loader, which fills it; Voxel() reads the result from here.
    std::shared_ptr<DicomVolumeImage> volume = std::make_shared<DicomVolumeImage>();
    std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> loader;
    std::shared_ptr<MessageCounter> counter = std::make_shared<MessageCounter>();

    // With `progressive`, JPEG previews are mixed into the downloads; without it, just exact
    // pixels are requested. Call this before LoadSeries().
    void Create(bool progressive)
    {
      loader = VelkoraSeriesVolumeProgressiveLoader::CreateLoader(context, volume, progressive);
      // With these priorities the commands run one at a time, which is what lets the tests answer
      // index 0 without looking for the right command.
      loader->SetSeriesPriority(-100);
      loader->SetSlicesPriority(-100);
      // Subscribed before the series is requested, so the geometry message cannot be missed.
      counter->Subscribe(*loader, &MessageCounter::OnGeometry);
      counter->Subscribe(*loader, &MessageCounter::OnContent);
      counter->Subscribe(*loader, &MessageCounter::OnReady);
    }

    FakeOracle& Oracle() { return context.GetOracle(); }

    void AnswerSeries(const std::string& body)
    {
      // A failed ASSERT leaves this helper but not the calling test, which carries on with its
      // next line.
      ASSERT_EQ(1u, Oracle().GetRunningCount());
      Oracle().Succeed(Oracle().FindRunning("/series/s/instances-tags"), body);
    }

    // The URI of the oldest running command (one at a time runs in the high queue).
    std::string RunningUri()
    {
      const IOracleCommand& command = context.GetOracle().GetRunning(0);
      // Exact pixels and previews travel as different command types. A command of another kind,
      // such as a series request still waiting for its answer, makes the second cast throw
      // std::bad_cast.
      if (command.GetKind() == IOracleCommand::Type_GetVelkoraImage)
        return dynamic_cast<const GetVelkoraImageCommand&>(command).GetUri();
      return dynamic_cast<const GetVelkoraWebViewerJpegCommand&>(command).GetUri();
    }

    // `z` is the position in the sorted volume, not the number in the instance's name. One pixel
    // is enough, as the answers fill a slice with a single value.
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
  // Sorted by z, the instances come out as i1 (-5), i4 (-2.5), i2 (0), i3 (2.5), i0 (5), so
  // neither the first nor the last keeps its place.
  AnswerSeries(MakeSeries(ZSlices({5, -5, 0, 2.5, -2.5})));

  ASSERT_TRUE(loader->HasGeometry());
  const VolumeImageGeometry& geometry = loader->GetImageGeometry();
  EXPECT_EQ(WIDTH, geometry.GetWidth());
  EXPECT_EQ(HEIGHT, geometry.GetHeight());
  EXPECT_EQ(5u, geometry.GetDepth());
  EXPECT_DOUBLE_EQ(-5, geometry.GetAxialPlane().GetOrigin()[2]);
  // The order is reversed from the tag: the voxel size starts with x, which is the second number
  // of "0.5\\0.75".
  EXPECT_DOUBLE_EQ(0.75, geometry.GetVoxelSize(ProjectionAxis_Axial)[0]); // column spacing
  EXPECT_DOUBLE_EQ(0.5, geometry.GetVoxelSize(ProjectionAxis_Axial)[1]);
  // Measured between neighbouring slices, as no tag in the answer gives it.
  EXPECT_DOUBLE_EQ(2.5, geometry.GetVoxelSize(ProjectionAxis_Axial)[2]);
  EXPECT_TRUE(volume->HasGeometry());
  // Follows from the pixel representation "1" together with the 16 bits allocated.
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

TEST_F(SeriesLoader, SlicesUnlikeMostAreLeftOutWithAWarning)
{
  auto rotated = ZSlices({0, 2.5, 5, 7.5});
  rotated[1].orientation = "0\\1\\0\\0\\0\\1";
  rotated[2].orientation = "1\\0\\0\\0\\0\\1";
  auto unsignedPixels = ZSlices({0, 2.5, 5});
  unsignedPixels[1].pixelRepresentation = "0";
  auto narrower = ZSlices({0, 2.5, 5});
  narrower[2].columns = WIDTH - 1;
  auto spacing = ZSlices({0, 2.5, 5});
  spacing[0].spacing = "0.5\\0.7501";
  auto multiframe = ZSlices({0, 2.5, 5});
  multiframe[0].frames = "2";
  auto jitter = ZSlices({0, 2.5, 5.002, 7.5});
  auto farOff = ZSlices({0, 2.5, 5.3, 7.5, 10});

  const struct
  {
    std::vector<SliceSpec> slices;
    unsigned int depth;
    unsigned int kept;
    std::vector<std::string> warnings;
  } cases[] = {
      {rotated, 2, 2, {"CT: 2 slices of another orientation left out"}},
      // The two slices left are 5 mm apart: a stack of that step.
      {unsignedPixels, 2, 2, {"CT: 1 slice of another pixel format left out"}},
      {narrower, 2, 2, {"CT: 1 slice of another size left out"}},
      {spacing, 2, 2, {"CT: 1 slice of another pixel spacing left out"}},
      {multiframe, 2, 2, {"CT: 1 slice of several frames left out"}},
      {jitter, 4, 4, {}},
      {farOff, 5, 4, {"CT: 1 slice off the regular spacing left out", "CT has a gap at z = 5 mm"}},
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
    geometry.ComputeGeometry(slices);
    const std::string name = c.warnings.empty() ? "none" : c.warnings[0];
    EXPECT_EQ(c.depth, geometry.GetImageGeometry().GetDepth()) << name;
    EXPECT_EQ(c.kept, geometry.GetInstancesCount()) << name;
    EXPECT_EQ(c.warnings, geometry.GetWarnings());
  }
}

TEST_F(SeriesLoader, MissingSlicesLeaveGapsThatAreNeverDownloaded)
{
  Create(false);
  loader->LoadSeries("s");
  // Missing: z = 5, and z = 12.5 to 15.
  AnswerSeries(MakeSeries(ZSlices({0, 2.5, 7.5, 10, 17.5})));
  ASSERT_FALSE(loader->HasFailed());
  ASSERT_EQ(8u, loader->GetImageGeometry().GetDepth());
  EXPECT_EQ(5u, loader->GetSlicesCount());
  EXPECT_DOUBLE_EQ(2.5, loader->GetImageGeometry().GetVoxelSize(ProjectionAxis_Axial)[2]);
  EXPECT_EQ(std::vector<std::string>{"CT has 2 gaps, at z = 5, 12.5 to 15 mm"},
            loader->GetWarnings());
  for (unsigned int gap : {2u, 5u, 6u})
  {
    EXPECT_EQ(-32768, Voxel(gap)) << "a gap shows as the lowest value, never as a neighbour";
  }

  std::vector<std::string> downloaded;
  while (Oracle().GetRunningCount() > 0)
  {
    downloaded.push_back(RunningUri());
    Oracle().Succeed(0, MakePam(5), "Content-Type: image/x-portable-arbitrarymap");
  }
  EXPECT_EQ(5u, downloaded.size()) << "one download per slice, none for a gap";
  EXPECT_EQ(-32768, Voxel(2));
  EXPECT_EQ(5, Voxel(3));
  EXPECT_TRUE(loader->IsVolumeImageReadyInHighQuality());
  EXPECT_TRUE(loader->IsLoadingFinished());
  EXPECT_EQ(1u, counter->ready);
}

TEST_F(SeriesLoader, ASeriesWithNothingRegularFailsAndSaysWhy)
{
  Create(true);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({0, 1, 2.7, 4.1, 6.9, 7.3})));
  EXPECT_FALSE(loader->HasGeometry());
  EXPECT_TRUE(loader->HasFailed());
  EXPECT_TRUE(loader->IsLoadingFinished());
  EXPECT_EQ("cannot be shown, its slices are not regularly spaced", loader->GetFailure());
  EXPECT_EQ(0u, Oracle().GetRunningCount());
  EXPECT_EQ(0u, counter->geometry);
}

TEST_F(SeriesLoader, FailedRequestsEndInAStatedState)
{
  const struct
  {
    unsigned short status;
    const char* failure;
  } cases[] = {
      {0, "failed, server unreachable"},
      {404, "failed, not on the server"},
      {500, "failed, server error (HTTP 500)"},
  };
  for (const auto& c : cases)
  {
    TestLoadersContext context;
    auto target = std::make_shared<DicomVolumeImage>();
    auto ct = VelkoraSeriesVolumeProgressiveLoader::CreateLoader(context, target, true);
    ct->LoadSeries("s");
    context.GetOracle().Fail(0, c.status);
    EXPECT_EQ(c.failure, ct->GetFailure());
    EXPECT_TRUE(ct->IsLoadingFinished());
  }

  // Every slice download failing: the loader finishes, not in high quality.
  Create(true);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({0, 2.5, 5})));
  while (Oracle().GetRunningCount() > 0)
  {
    EXPECT_FALSE(loader->IsLoadingFinished());
    Oracle().Fail(0, 0);
  }
  EXPECT_TRUE(loader->IsLoadingFinished());
  EXPECT_FALSE(loader->IsVolumeImageReadyInHighQuality());
  EXPECT_EQ(0u, counter->ready);
  EXPECT_EQ(5u, loader->GetFailedSlicesCount()) << "the plan of three slices from slice 0";
}

TEST_F(SeriesLoader, ASingleSliceGetsASpacingOfOne)
{
  Create(true);
  loader->LoadSeries("s");
  AnswerSeries(MakeSeries(ZSlices({12})));
  // A lone slice has no neighbour to measure a distance to, so 1 is used; its own position at z =
  // 12 plays no part.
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
  // The preview arrives and is stored: its black pixels stand for the low end of the stretch,
  // -300.
  Oracle().Succeed(0, MakeJpegAnswer(-300));
  EXPECT_EQ(-300, Voxel(1));
  loader->GetSlicesCountByQuality(counts);
  // The index is the quality, from worst to best: slice 1 counts as a JPEG 90 preview at index 1,
  // slice 0 as exact at index 2.
  EXPECT_EQ((std::vector<unsigned int>{0, 1, 1}), counts);

  EXPECT_EQ("/instances/i1/image-int16", RunningUri());
  // The exact pixels overwrite the preview, and slice 1 moves from index 1 to index 2 in the
  // counts.
  Oracle().Succeed(0, MakePam(200), "Content-Type: image/x-portable-arbitrarymap");
  EXPECT_EQ(200, Voxel(1));
  // Announced once the last slice is exact; a volume that still holds a preview is not ready.
  EXPECT_EQ(1u, counter->ready);
  EXPECT_TRUE(loader->IsVolumeImageReadyInHighQuality());
  loader->GetSlicesCountByQuality(counts);
  EXPECT_EQ((std::vector<unsigned int>{0, 0, 2}), counts);
  // One message per stored answer, so slice 1 counts twice: its preview and its exact pixels.
  EXPECT_EQ(3u, counter->content);
}

TEST_F(SeriesLoader, ScrollingTheAxialViewReplansAroundItsSlice)
{
  // Not progressive, so the order below contains one exact download per slice.
  Create(false);
  loader->LoadSeries("s");
  std::vector<double> z;
  for (int k = 0; k < 30; k++)
    z.push_back(k * 2.0);
  // As text, "i10" comes before "i2". Sorting by position is what makes instance i<k> slice k
  // again.
  AnswerSeries(MakeSeries(ZSlices(z)));
  EXPECT_EQ("/instances/i0/image-int16", RunningUri());

  // The axial view moves to slice 20: the four downloads already handed to the scheduler
  // complete, then the plan goes on from slice 20.
  const PlaneGeometry plane = loader->GetImageGeometry().GetSlicePlane(ProjectionAxis_Axial, 20);
  // Cutting is not just a read: asking for this plane also tells the loader which slice to
  // continue from. The plane comes from the loader's geometry, so the series must have been
  // answered first.
  std::unique_ptr<IVolumeSlicer::IExtractedSlice> slice = loader->CutSlice(plane);
  EXPECT_TRUE(slice->IsValid());
  EXPECT_EQ(0u, slice->GetRevision()); // the slice's own revision: nothing arrived yet
  std::vector<std::string> order;
  // Four rounds finish what was already scheduled; the other three show the new plan, which takes
  // slice 20, then the one above, then the one below.
  for (int i = 0; i < 7; i++)
  {
    // Read before answering, because the answer lets the next command take index 0.
    order.push_back(RunningUri());
    Oracle().Succeed(0, MakePam(1), "Content-Type: image/x-portable-arbitrarymap");
  }
  const std::vector<std::string> expected = {
      "/instances/i0/image-int16", "/instances/i1/image-int16",  "/instances/i2/image-int16",
      "/instances/i3/image-int16", "/instances/i20/image-int16", "/instances/i21/image-int16",
      "/instances/i19/image-int16"};
  EXPECT_EQ(expected, order);
  // The revision belongs to the slice: of the seven answers one was for slice 20, so a new cut
  // reports 1, not 7.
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
  // The answer is 5 pixels wide where the volume has 4. It is refused before an update is
  // announced.
  EXPECT_EQ(0u, counter->content);
}

TEST_F(SeriesLoader, LoadsOnlyOnceAndNeedsAnObjectBody)
{
  Create(true);
  loader->LoadSeries("s");
  // Refused even though the first request is still unanswered: it is the call that counts, not the
  // arrival of the series.
  EXPECT_THROW(loader->LoadSeries("s"), Velkora::VelkoraException);
  // Valid JSON, but an array instead of an object of instances. AnswerSeries() also expects
  // exactly one running command, so it shows that the refused second call sent no request.
  AnswerSeries("[1, 2]");
  EXPECT_FALSE(loader->HasGeometry());
  // The volume is checked as well as the loader: the bad answer must not have given it dimensions.
  EXPECT_FALSE(volume->HasGeometry());
}
