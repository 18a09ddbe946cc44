// The RT dose loader on the real scheduler and a fake oracle: its four requests, the volume it
// builds (reversed frames, absolute offsets, a single frame), the ranges with outlier
// rejection, and every failure that stops its chain.
#include "support/TestDoseInstance.h"
#include "support/TestLoadersContext.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Geometry/VectorMath.h"
#include "Loaders/VelkoraMultiframeVolumeLoader.h"
#include "Messages/ObserverBase.h"
#include "Volumes/DicomInstanceParameters.h"

#include "DicomFormat/DicomTag.h"
#include "Toolbox/Toolbox.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace VelkoraKrale;
using Velkora::DicomTag;

namespace
{
  using TestDoseInstance::MakeDoseTags;
  using TestDoseInstance::Tags;
  using TestDoseInstance::ToPixelData;
  using TestDoseInstance::ToTagsJson;

  // The UID of DICOM's default transfer syntax, whose frames are plain uncompressed values. Tests
  // that need another syntax pass their own UID instead.
  const char* const IMPLICIT_LITTLE_ENDIAN = "1.2.840.10008.1.2";

  // Records what the loader broadcasts.
  class Recorder : public ObserverBase<Recorder>
  {
  public:
    // Both counts start at zero for each test, because the fixture makes a new recorder. A full
    // load is expected to raise each of them exactly once.
    int geometryReady = 0;
    int contentUpdated = 0;

    void OnGeometryReady(const DicomVolumeImage::GeometryReadyMessage&) { geometryReady++; }

    void OnContentUpdated(const DicomVolumeImage::ContentUpdatedMessage&) { contentUpdated++; }
  };

  // Drives one loader by hand: the oracle of context_ keeps each request running until the test
  // answers it, so a test decides in which order the answers arrive and can look at the state in
  // between. Members are built in the order of declaration, so context_ and volume_ must stay
  // above loader_, which is created from them.
  class VelkoraMultiframeVolumeLoaderTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    TestLoadersContext context_;
    std::shared_ptr<DicomVolumeImage> volume_ = std::make_shared<DicomVolumeImage>();
    // The last argument is the share of voxels rejected at each end of the computed range. volume_
    // is the same object the loader fills, so tests read the voxels straight from it.
    std::shared_ptr<VelkoraMultiframeVolumeLoader> loader_ =
        VelkoraMultiframeVolumeLoader::CreateLoader(context_, volume_, 0.0005f);
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();

    void SetUp() override
    {
      LogCaptureTest::SetUp();
      // Subscribing here, before a test calls LoadInstance, means that no message of the load can
      // be missed.
      recorder_->Subscribe<DicomVolumeImage::GeometryReadyMessage>(*loader_,
                                                                   &Recorder::OnGeometryReady);
      recorder_->Subscribe<DicomVolumeImage::ContentUpdatedMessage>(*loader_,
                                                                    &Recorder::OnContentUpdated);
    }

    FakeOracle& Oracle() { return context_.GetOracle(); }

    const VelkoraRestApiCommand& Running(const std::string& uri)
    {
      // The cast is to a reference, so a running command of another kind throws std::bad_cast and
      // fails the test instead of giving a null to check.
      return dynamic_cast<const VelkoraRestApiCommand&>(
          Oracle().GetRunning(Oracle().FindRunning(uri)));
    }

    bool IsRunning(const std::string& uri)
    {
      for (size_t i = 0; i < Oracle().GetRunningCount(); i++)
      {
        // Here the cast is to a pointer: commands of other kinds give null and are passed over,
        // and an absent request is a plain false.
        const auto* rest = dynamic_cast<const VelkoraRestApiCommand*>(&Oracle().GetRunning(i));
        if (rest != nullptr && rest->GetUri() == uri)
        {
          return true;
        }
      }
      return false;
    }

    void Answer(const std::string& uri, const std::string& body)
    {
      // The request is looked up by its URI at the moment of the answer, since positions in the
      // running list change as requests end and new ones start.
      Oracle().Succeed(Oracle().FindRunning(uri), body);
    }

    // Tags and transfer syntax answered, and the offsets when asked for.
    void AnswerUpToThePixels(const Tags& tags, const std::string& syntax = IMPLICIT_LITTLE_ENDIAN)
    {
      loader_->LoadInstance("dose");
      // The line feed must be stripped by the loader, or the syntax would not be recognised. The
      // syntax is answered before the tags here, while DecreasingOffsetsLoadReversed answers it
      // last, so both orders are covered.
      Answer("/instances/dose/metadata/TransferSyntax", syntax + "\n");
      Answer("/instances/dose/tags", ToTagsJson(tags));
      // The loader does not ask for the offsets in every case, so the answer depends on the
      // request being there.
      if (IsRunning("/instances/dose/content/3004,000c"))
      {
        // The blanks and the line feed around the value check that the loader trims it before it
        // parses the numbers.
        Answer("/instances/dose/content/3004,000c",
               " " + tags.at(Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR) + " \n");
      }
    }

    // z counts slices of the volume, not frames of the file: in a reversed volume of 3 slices, z =
    // 0 is frame 2. The row is read as 32-bit values, so this does not suit the 16-bit dose.
    uint32_t GetVoxel(unsigned int x, unsigned int y, unsigned int z) const
    {
      Velkora::ImageAccessor slice;
      volume_->GetPixelData().GetAxialSliceAccessor(slice, z);
      return static_cast<const uint32_t*>(slice.GetConstRow(y))[x];
    }
  };
} // namespace

TEST_F(VelkoraMultiframeVolumeLoaderTest, DecreasingOffsetsLoadReversed)
{
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            Velkora::TestSupport::GetRaisedCode([&] { loader_->GetInstanceId(); }));
  EXPECT_NE(std::string::npos,
            error_.str().find("VelkoraMultiframeVolumeLoader::GetInstanceId(): (!IsActive())"));

  loader_->LoadInstance("dose");
  EXPECT_EQ("dose", loader_->GetInstanceId());
  ASSERT_EQ(2u, Oracle().GetRunningCount());
  const VelkoraRestApiCommand& tags = Running("/instances/dose/tags");
  EXPECT_EQ("gzip", tags.GetHttpHeaders().at("Accept-Encoding"));
  EXPECT_EQ("VelkoraMultiframeVolumeLoader::LoadInstance", tags.GetCallerText());
  EXPECT_EQ("VelkoraMultiframeVolumeLoader::LoadInstance",
            Running("/instances/dose/metadata/TransferSyntax").GetCallerText());

  Answer("/instances/dose/tags", ToTagsJson(MakeDoseTags(3)));
  const VelkoraRestApiCommand& offsets = Running("/instances/dose/content/3004,000c");
  EXPECT_EQ("VelkoraMultiframeVolumeLoader::LoadGeometry", offsets.GetCallerText());
  Answer("/instances/dose/content/3004,000c", "0\\-2.5\\-5\n");

  ASSERT_TRUE(loader_->HasGeometry());
  EXPECT_EQ(1, recorder_->geometryReady);
  EXPECT_TRUE(loader_->IsFramesReversed());
  const VolumeImageGeometry& geometry = loader_->GetImageGeometry();
  EXPECT_EQ(4u, geometry.GetWidth());
  EXPECT_EQ(3u, geometry.GetHeight());
  EXPECT_EQ(3u, geometry.GetDepth());
  EXPECT_TRUE(VectorMath::IsNear(Vector(2, 2, 2.5), geometry.GetVoxelSize(ProjectionAxis_Axial)));
  EXPECT_TRUE(VectorMath::IsNear(Vector(-10, -20, 0), geometry.GetAxialPlane().GetOrigin()))
      << "slice 0 lies at the smallest offset";
  EXPECT_EQ(Velkora::PixelFormat_Grayscale32, volume_->GetPixelData().GetFormat());
  EXPECT_EQ(1e-05, volume_->GetDicomParameters().GetDoseGridScaling());
  EXPECT_FALSE(IsRunning("/instances/dose/content/7fe0,0010/0")) << "the syntax is not known yet";

  Answer("/instances/dose/metadata/TransferSyntax", IMPLICIT_LITTLE_ENDIAN);
  const VelkoraRestApiCommand& pixels = Running("/instances/dose/content/7fe0,0010/0");
  EXPECT_EQ("gzip", pixels.GetHttpHeaders().at("Accept-Encoding"));
  EXPECT_EQ("VelkoraMultiframeVolumeLoader::ScheduleFrameDownloads", pixels.GetCallerText());

  // Frame f holds the values 100 f + voxel index.
  std::vector<uint32_t> values;
  for (uint32_t frame = 0; frame < 3; frame++)
  {
    for (uint32_t i = 0; i < 12; i++)
    {
      values.push_back(100 * frame + i);
    }
  }
  const uint64_t revision = volume_->GetRevision();
  EXPECT_FALSE(volume_->HasDisplayRange());
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            Velkora::TestSupport::GetRaisedCode([&] { volume_->GetDisplayRangeMax(); }));
  Answer("/instances/dose/content/7fe0,0010/0", ToPixelData(values));
  EXPECT_TRUE(loader_->IsPixelDataLoaded());
  EXPECT_EQ(1, recorder_->contentUpdated);
  EXPECT_GT(volume_->GetRevision(), revision);
  EXPECT_EQ(200u, GetVoxel(0, 0, 0)) << "the last frame is the lowest";
  EXPECT_EQ(211u, GetVoxel(3, 2, 0));
  EXPECT_EQ(105u, GetVoxel(1, 1, 1));
  EXPECT_EQ(0u, GetVoxel(0, 0, 2));
  EXPECT_EQ(0, loader_->GetDistributionRawMin());
  EXPECT_EQ(211, loader_->GetDistributionRawMax());
  EXPECT_EQ(0, loader_->GetComputedDistributionMin()) << "36 voxels: none rejected";
  EXPECT_EQ(211, loader_->GetComputedDistributionMax());
  EXPECT_EQ(0u, Oracle().GetRunningCount());
  EXPECT_TRUE(error_.str().find("VelkoraMultiframeVolumeLoader::GetInstanceId") !=
              std::string::npos);
}

TEST_F(VelkoraMultiframeVolumeLoaderTest, IncreasingOffsetsKeepTheFrameOrder)
{
  Tags tags = MakeDoseTags(2, {{Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, "0\\3"}});
  AnswerUpToThePixels(tags);
  EXPECT_FALSE(loader_->IsFramesReversed());
  // The first frame has offset 0 and is the lowest, so the origin is the image position itself.
  EXPECT_TRUE(VectorMath::IsNear(Vector(-10, -20, 5),
                                 loader_->GetImageGeometry().GetAxialPlane().GetOrigin()));
  std::vector<uint32_t> values(24, 7);
  // A frame has 4 * 3 = 12 voxels, so index 12 is the first voxel of frame 1. It must appear in
  // slice 1; a reversed volume would show it in slice 0.
  values[12] = 9;
  Answer("/instances/dose/content/7fe0,0010/0", ToPixelData(values));
  EXPECT_EQ(7u, GetVoxel(0, 0, 0));
  EXPECT_EQ(9u, GetVoxel(0, 0, 1));
}

TEST_F(VelkoraMultiframeVolumeLoaderTest, AbsoluteOffsetsPlaceTheFirstFrameAtTheImagePosition)
{
  // The offsets are depths along the normal: the first one is the image position's.
  AnswerUpToThePixels(
      MakeDoseTags(3, {{Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, "5\\2.5\\0"}}));
  ASSERT_TRUE(loader_->HasGeometry());
  EXPECT_TRUE(loader_->IsFramesReversed());
  // The first offset, 5, equals the z of the image position, so the last frame lies at 0. Were the
  // offsets added to the position as relative ones, the lowest slice would be at 5 + 0 = 5.
  EXPECT_TRUE(VectorMath::IsNear(Vector(-10, -20, 0),
                                 loader_->GetImageGeometry().GetAxialPlane().GetOrigin()));
}

namespace
{
  struct SingleFrameCase
  {
    const char* thickness; // nullptr: no SliceThickness
    // The expected voxel size along the normal. It is 1 when the thickness is missing, empty or
    // zero.
    double depth;
  };

  class VelkoraMultiframeVolumeLoaderSingleFrameTest
      : public VelkoraMultiframeVolumeLoaderTest,
        public testing::WithParamInterface<SingleFrameCase>
  {
  };
} // namespace

TEST_P(VelkoraMultiframeVolumeLoaderSingleFrameTest, NeedsNoOffsetsAndIsAsThickAsItSays)
{
  // With a single frame there is no step between frames to measure, so empty offsets must not be
  // refused as they would be for several frames.
  Tags tags = MakeDoseTags(1, {{Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER, ""},
                               {Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, ""}});
  // A null leaves the tag out altogether, whereas "" stores it with an empty value: two different
  // inputs with the same expected result.
  if (GetParam().thickness != nullptr)
  {
    tags[Velkora::DICOM_TAG_SLICE_THICKNESS] = GetParam().thickness;
  }
  AnswerUpToThePixels(tags);
  ASSERT_TRUE(loader_->HasGeometry()) << error_.str();
  const VolumeImageGeometry& geometry = loader_->GetImageGeometry();
  EXPECT_EQ(1u, geometry.GetDepth());
  EXPECT_TRUE(VectorMath::IsNear(Vector(2, 2, GetParam().depth),
                                 geometry.GetVoxelSize(ProjectionAxis_Axial)));
  // The thickness does not shift the slice: its origin stays at the image position in every case.
  EXPECT_TRUE(VectorMath::IsNear(Vector(-10, -20, 5), geometry.GetAxialPlane().GetOrigin()));
  Answer("/instances/dose/content/7fe0,0010/0", ToPixelData(std::vector<uint32_t>(12, 3)));
  EXPECT_TRUE(loader_->IsPixelDataLoaded());
}

INSTANTIATE_TEST_SUITE_P(Thicknesses, VelkoraMultiframeVolumeLoaderSingleFrameTest,
                         testing::Values(SingleFrameCase{nullptr, 1}, SingleFrameCase{"", 1},
                                         SingleFrameCase{"0", 1}, SingleFrameCase{"2.5", 2.5}));

TEST_F(VelkoraMultiframeVolumeLoaderTest, SixteenBitDosesAreReadToo)
{
  AnswerUpToThePixels(MakeDoseTags(1, {{Velkora::DICOM_TAG_BITS_ALLOCATED, "16"},
                                       {Velkora::DICOM_TAG_BITS_STORED, "16"},
                                       {Velkora::DICOM_TAG_HIGH_BIT, "15"}}));
  EXPECT_EQ(Velkora::PixelFormat_Grayscale16, volume_->GetPixelData().GetFormat());
  std::string bytes;
  for (int i = 0; i < 12; i++)
  {
    // The low byte comes first, so voxel i is 256 + i and the range runs from 256 to 267. Read in
    // the other byte order, the values would run from 1 to 2817.
    bytes.push_back(static_cast<char>(i));
    bytes.push_back(1);
  }
  Answer("/instances/dose/content/7fe0,0010/0", bytes);
  EXPECT_EQ(256, loader_->GetDistributionRawMin());
  EXPECT_EQ(267, loader_->GetDistributionRawMax());
}

TEST_F(VelkoraMultiframeVolumeLoaderTest, FailuresStopTheChainWithTheirText)
{
  struct Case
  {
    Tags tags;
    // Null for the cases refused on their SOP class, which happens before the offsets are asked
    // for.
    const char* offsets; // the answer of the offsets' request, if there is one
    const char* syntax;
    size_t pixelBytes;    // the size of the pixel data answered, if it is asked for
    const char* expected; // in the log
  };
  // 4 columns, 3 rows, 3 frames and 4 bytes per voxel make 144 bytes. One byte less and one voxel
  // more are both tried, as the size must match exactly.
  const size_t fullSize = 4 * 3 * 3 * 4;
  // The first three cases spoil the offsets in different ways: unequal steps of 2.5 and 3, a text
  // that is not a number, and steps of zero. The three colour samples are noticed only once the
  // offsets are in, so that case does have an answer for them.
  const Case cases[] = {
      {MakeDoseTags(3), "0\\2.5\\5.5", IMPLICIT_LITTLE_ENDIAN, 0,
       "Cannot load RT-DOSE with incorrect GridFrameOffsetVector (3004,000C)"},
      {MakeDoseTags(3), "0\\x\\5", IMPLICIT_LITTLE_ENDIAN, 0,
       "Cannot load RT-DOSE with incorrect GridFrameOffsetVector (3004,000C)"},
      {MakeDoseTags(3), "1\\1\\1", IMPLICIT_LITTLE_ENDIAN, 0,
       "Cannot load RT-DOSE with incorrect GridFrameOffsetVector (3004,000C)"},
      {MakeDoseTags(3), "0\\2.5\\5", "1.2.840.10008.1.2.4.50", 0,
       "No support for multiframe instances with transfer syntax: 1.2.840.10008.1.2.4.50"},
      {MakeDoseTags(3), "0\\2.5\\5", IMPLICIT_LITTLE_ENDIAN, fullSize - 1,
       "The pixel data has not the proper size"},
      {MakeDoseTags(3), "0\\2.5\\5", IMPLICIT_LITTLE_ENDIAN, fullSize + 4,
       "The pixel data has not the proper size"},
      {MakeDoseTags(3, {{Velkora::DICOM_TAG_SOP_CLASS_UID, "1.2.840.10008.5.1.4.1.1.2"}}), nullptr,
       IMPLICIT_LITTLE_ENDIAN, 0,
       "No support for multiframe instances with SOP class UID: 1.2.840.10008.5.1.4.1.1.2"},
      {MakeDoseTags(3, {{Velkora::DICOM_TAG_SOP_CLASS_UID, ""}}), nullptr, IMPLICIT_LITTLE_ENDIAN,
       0, "DICOM file without SOP class UID"},
      {MakeDoseTags(3, {{Velkora::DICOM_TAG_SAMPLES_PER_PIXEL, "3"}}), "0\\2.5\\5",
       IMPLICIT_LITTLE_ENDIAN, 0, "Caller: VelkoraMultiframeVolumeLoader::LoadGeometry"},
  };

  for (const Case& c : cases)
  {
    // A failure stops a loader for good, so each case has its own. The log is emptied as well, or
    // the text of an earlier case could satisfy the check of a later one.
    TestLoadersContext context;
    auto volume = std::make_shared<DicomVolumeImage>();
    auto loader = VelkoraMultiframeVolumeLoader::CreateLoader(context, volume, 0.0005f);
    FakeOracle& oracle = context.GetOracle();
    error_.str("");

    loader->LoadInstance("dose");
    oracle.Succeed(oracle.FindRunning("/instances/dose/tags"), ToTagsJson(c.tags));
    if (c.offsets != nullptr)
    {
      oracle.Succeed(oracle.FindRunning("/instances/dose/content/3004,000c"), c.offsets);
    }
    // In several cases the chain has already failed when this answer comes. The late answer must
    // not revive it, which the count of running requests shows at the end.
    oracle.Succeed(oracle.FindRunning("/instances/dose/metadata/TransferSyntax"), c.syntax);
    if (c.pixelBytes > 0)
    {
      oracle.Succeed(oracle.FindRunning("/instances/dose/content/7fe0,0010/0"),
                     std::string(c.pixelBytes, '\0'));
    }

    EXPECT_NE(std::string::npos, error_.str().find(c.expected)) << c.expected << "\n"
                                                                << error_.str();
    EXPECT_NE(std::string::npos,
              error_.str().find("Error in the state machine, stopping all processing"));
    EXPECT_FALSE(loader->IsPixelDataLoaded()) << c.expected;
    EXPECT_EQ(0u, oracle.GetRunningCount()) << c.expected << ": nothing more is asked for";
  }
}

TEST_F(VelkoraMultiframeVolumeLoaderTest, RangesLeaveOutTheRejectedShareAtEachEnd)
{
  // 2,000,000 voxels at the viewer's rate: 1,000 rejected at each end.
  const unsigned int columns = 1000, rows = 100, frames = 20;
  Tags tags = MakeDoseTags(frames, {{Velkora::DICOM_TAG_COLUMNS, std::to_string(columns)},
                                    {Velkora::DICOM_TAG_ROWS, std::to_string(rows)}});
  AnswerUpToThePixels(tags);
  ASSERT_TRUE(loader_->HasGeometry()) << error_.str();

  // Values 1 to 1,000,000 twice, except 999 outliers at each end.
  std::vector<uint32_t> values;
  values.reserve(columns * rows * frames);
  for (uint32_t i = 0; i < columns * rows * frames; i++)
  {
    values.push_back(1 + i / 2);
  }
  for (uint32_t i = 0; i < 999; i++)
  {
    values[2 * i] = 0;
    values[values.size() - 1 - 2 * i] = 4000000000u;
  }
  Answer("/instances/dose/content/7fe0,0010/0", ToPixelData(values));
  ASSERT_TRUE(loader_->IsPixelDataLoaded()) << error_.str();
  EXPECT_EQ(0, loader_->GetDistributionRawMin());
  EXPECT_EQ(4000000000.f, loader_->GetDistributionRawMax());
  // Sorted, the values run 0 (999 times), 1, 2, ... 999 once each, then twice each: rank 1000
  // holds 2. From the top: 4e9 (999 times), then 1000000, 999999... once each.
  EXPECT_EQ(2, loader_->GetComputedDistributionMin());
  EXPECT_EQ(999999, loader_->GetComputedDistributionMax());
  // The colour range of the whole dose, in Gy: from its lowest voxel to its highest once the
  // hottest outliers are left out, scaled as its textures are.
  ASSERT_TRUE(volume_->HasDisplayRange());
  EXPECT_EQ(0.f, volume_->GetDisplayRangeMin());
  EXPECT_EQ(999999.f * 1e-05f, volume_->GetDisplayRangeMax());
}

TEST(VelkoraMultiframeVolumeLoader, NeedsAVolume)
{
  TestLoadersContext context;
  EXPECT_EQ(Velkora::ErrorCode_NullPointer,
            Velkora::TestSupport::GetRaisedCode(
                [&] { VelkoraMultiframeVolumeLoader::CreateLoader(context, nullptr, 0.0005f); }));
}

TEST_F(VelkoraMultiframeVolumeLoaderTest, ExplicitBigEndianFramesComeInLittleEndianOrder)
{
  // The server's raw pixel data route answers in little-endian order whatever the file's syntax.
  AnswerUpToThePixels(MakeDoseTags(1), "1.2.840.10008.1.2.2");
  Answer("/instances/dose/content/7fe0,0010/0", ToPixelData(std::vector<uint32_t>(12, 0x01020304)));
  ASSERT_TRUE(loader_->IsPixelDataLoaded()) << error_.str();
  // The four bytes differ, so a swap made because of the file's syntax would show as 0x04030201.
  EXPECT_EQ(0x01020304u, GetVoxel(2, 1, 0));
}

TEST_F(VelkoraMultiframeVolumeLoaderTest, AnEmptyDoseLoadsWithoutRange)
{
  AnswerUpToThePixels(MakeDoseTags(1, {{Velkora::DICOM_TAG_COLUMNS, "0"}}));
  ASSERT_TRUE(loader_->HasGeometry()) << error_.str();
  Answer("/instances/dose/content/7fe0,0010/0", "");
  EXPECT_NE(std::string::npos,
            error_.str().find("ComputeMinMaxWithOutlierRejection -- Volume image empty."));
  EXPECT_EQ(std::string::npos, error_.str().find("Error in the state machine"));
  EXPECT_TRUE(loader_->IsPixelDataLoaded());
  EXPECT_EQ(0, loader_->GetDistributionRawMax());
  EXPECT_EQ(1, recorder_->contentUpdated);
  ASSERT_TRUE(volume_->HasDisplayRange()) << "as for any dose once loaded";
  EXPECT_EQ(0.f, volume_->GetDisplayRangeMax());
}
