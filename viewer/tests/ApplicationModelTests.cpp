// The application shell's plain logic: the page's arguments, the loaders it starts and the
// overlay's account of them, the views' slice planes and the wheel's steps.
#include "ApplicationModel/SlicePlanes.h"
#include "ApplicationModel/ViewerArguments.h"
#include "ApplicationModel/ViewerLoaders.h"
#include "Geometry/VolumeImageGeometry.h"
#include "Oracle/VelkoraRestApiCommand.h"

#include "support/TestDoseInstance.h"
#include "support/TestLoadersContext.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // 4 x 3 voxels by `depth` axial slices 2 mm apart, head first (normal +z) or feet first.
  VolumeImageGeometry MakeGeometry(unsigned int depth, bool feetFirst = false)
  {
    VolumeImageGeometry geometry;
    geometry.SetVoxelCounts(4, 3, depth);
    geometry.SetAxialPlane(
        feetFirst ? PlaneGeometry(Vector(-10, -20, 30), Vector(1, 0, 0), Vector(0, -1, 0))
                  : PlaneGeometry(Vector(-10, -20, 30), Vector(1, 0, 0), Vector(0, 1, 0)));
    geometry.SetVoxelSize(0.5, 0.75, 2);
    return geometry;
  }

  class ViewerLoadersTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    TestLoadersContext context_;
    ViewerLoaders loaders_{context_};

    void SetUp() override
    {
      LogCaptureTest::SetUp();
      Velkora::Logging::EnableInfoLevel(true);
    }

    FakeOracle& Oracle() { return context_.GetOracle(); }

    void Answer(const std::string& uri, const std::string& body)
    {
      Oracle().Succeed(Oracle().FindRunning(uri), body);
    }
  };
} // namespace

TEST(ViewerArguments, KeepsTheLastValueAndKnowsTheRequiredOnes)
{
  ViewerArguments arguments;
  EXPECT_FALSE(arguments.Has("ctseries"));
  EXPECT_EQ("", arguments.GetValue("ctseries"));
  arguments.Set("ctseries", "a");
  arguments.Set("ctseries", "b");
  EXPECT_EQ("b", arguments.GetValue("ctseries"));
  arguments.Set("rtdose", "");
  EXPECT_TRUE(arguments.Has("rtdose")) << "an empty value is given";
  EXPECT_TRUE(arguments.HasRequired()) << "a study without structure set opens its CT";
  ViewerArguments withoutCt;
  withoutCt.Set("rtdose", "d");
  withoutCt.Set("rtstruct", "s");
  EXPECT_FALSE(withoutCt.HasRequired());
  EXPECT_FALSE(arguments.Has("RTSTRUCT")) << "names are case-sensitive";
}

TEST(SlicePlanes, OneCurrentPlaneAtTheMiddleAndStepsClampedToTheVolume)
{
  SlicePlanes planes(ProjectionAxis_Axial);
  EXPECT_TRUE(planes.IsEmpty());
  EXPECT_FALSE(planes.HasCurrent());
  EXPECT_EQ("", planes.DescribeCurrent());
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { planes.GetIndexAfter(1); }));
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { planes.GetCurrent(); }));

  planes.Load(MakeGeometry(120));
  ASSERT_EQ(120u, planes.GetCount());
  EXPECT_EQ(60u, planes.GetCurrentIndex()) << "120 slices open at slice 60";
  EXPECT_EQ("61 / 120 (z = 150.0 mm)", planes.DescribeCurrent());

  const struct
  {
    unsigned int from;
    int step;
    unsigned int expected;
  } cases[] = {
      {0, -1, 0}, {0, 0, 0}, {3, 10, 13}, {115, 10, 119}, {119, 1, 119}, {5, -10, 0}, {60, -1, 59},
  };
  for (const auto& c : cases)
  {
    planes.SetCurrentIndex(c.from);
    EXPECT_EQ(c.expected, planes.GetIndexAfter(c.step)) << c.from << " + " << c.step;
  }
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { planes.SetCurrentIndex(120); }));

  SlicePlanes few(ProjectionAxis_Axial);
  few.Load(MakeGeometry(1));
  EXPECT_EQ(0u, few.GetCurrentIndex());
  EXPECT_EQ(0u, few.GetIndexAfter(10));

  planes.Load(VolumeImageGeometry());
  EXPECT_FALSE(planes.HasCurrent()) << "a geometry without slices gives no planes";
}

TEST(SlicePlanes, HeadAtTheTopOfCoronalAndSagittalViewsInEitherPatientPosition)
{
  for (bool feetFirst : {false, true})
  {
    const VolumeImageGeometry geometry = MakeGeometry(10, feetFirst);
    for (ProjectionAxis projection : {ProjectionAxis_Coronal, ProjectionAxis_Sagittal})
    {
      SlicePlanes planes(projection);
      planes.Load(geometry);
      ASSERT_EQ(geometry.GetSliceCount(projection), planes.GetCount());
      EXPECT_LE(planes.GetCurrent().GetAxisY()[2], -0.99)
          << "the canvas's y runs to the feet; feet first " << feetFirst;
      EXPECT_DOUBLE_EQ(geometry.GetSlicePlane(projection, planes.GetCurrentIndex()).GetOrigin()[1],
                       planes.GetCurrent().GetOrigin()[1])
          << "the same plane, turned";
    }
    SlicePlanes axial(ProjectionAxis_Axial);
    axial.Load(geometry);
    EXPECT_DOUBLE_EQ(geometry.GetSlicePlane(ProjectionAxis_Axial, 5).GetAxisY()[1],
                     axial.GetCurrent().GetAxisY()[1])
        << "axial planes stay as the geometry gives them";
  }

  SlicePlanes sagittal(ProjectionAxis_Sagittal);
  sagittal.Load(MakeGeometry(10));
  EXPECT_EQ("3 / 4 (x = -9.0 mm)", sagittal.DescribeCurrent());
}

TEST(SlicePlanes, AClickedPointGivesTheNearestSliceOfEachProjection)
{
  for (bool feetFirst : {false, true})
  {
    SCOPED_TRACE(feetFirst);
    const VolumeImageGeometry geometry = MakeGeometry(10, feetFirst);
    for (ProjectionAxis projection :
         {ProjectionAxis_Axial, ProjectionAxis_Coronal, ProjectionAxis_Sagittal})
    {
      SlicePlanes planes(projection);
      planes.Load(geometry);
      for (unsigned int index = 0; index < planes.GetCount(); index++)
      {
        // A point away from the plane's origin, and off the plane by less than half a slice
        // (the slices are 0.5 mm apart at the least).
        planes.SetCurrentIndex(index);
        const PlaneGeometry& plane = planes.GetCurrent();
        const Vector point = plane.MapToWorld(3.5, -2.25) + 0.2 * plane.GetNormal();
        EXPECT_EQ(index, planes.FindNearestIndex(point)) << projection;
      }
      // Far outside the volume, beyond the first slice: the first.
      const Vector first = geometry.GetSlicePlane(projection, 0).GetOrigin();
      const Vector last = geometry.GetSlicePlane(projection, planes.GetCount() - 1).GetOrigin();
      EXPECT_EQ(0u, planes.FindNearestIndex(first + 10.0 * (first - last))) << projection;
    }
  }
  EXPECT_EQ(
      Velkora::ErrorCode_BadSequenceOfCalls,
      GetRaisedCode([] { SlicePlanes(ProjectionAxis_Axial).FindNearestIndex(Vector(0, 0, 0)); }));
}

TEST_F(ViewerLoadersTest, NothingGivenNothingLoaded)
{
  loaders_.Launch("", "", "");
  EXPECT_EQ(0u, Oracle().GetRunningCount());
  EXPECT_TRUE(loaders_.IsFinished());
  EXPECT_FALSE(loaders_.HasCtFailed());
  EXPECT_EQ("no CT series given", loaders_.DescribeCt());
  EXPECT_EQ("no dose in this study", loaders_.DescribeDose());
  EXPECT_EQ("no structure set in this study", loaders_.DescribeStructures());
  EXPECT_NE(std::string::npos, info_.str().find("  CT       : <unspecified>"));
  EXPECT_NE(std::string::npos, info_.str().find("  RTDOSE   : <unspecified>"));
  EXPECT_NE(std::string::npos, info_.str().find("  RTSTRUCT : : <unspecified>"));
}

TEST_F(ViewerLoadersTest, TheCtFirstInTheHighQueueThenTheDoseAndTheStructures)
{
  loaders_.Launch("ct", "dose", "rt");
  ASSERT_EQ(4u, Oracle().GetRunningCount());
  const auto& series = dynamic_cast<const VelkoraRestApiCommand&>(Oracle().GetRunning(0));
  EXPECT_EQ("/series/ct/instances-tags", series.GetUri());
  EXPECT_EQ("/instances/dose/tags",
            dynamic_cast<const VelkoraRestApiCommand&>(Oracle().GetRunning(1)).GetUri());
  EXPECT_EQ(1u, Oracle().FindRunning("/instances/dose/tags"));
  EXPECT_NE(std::string::npos, info_.str().find("  RTSTRUCT : : rt"));
  EXPECT_FALSE(loaders_.IsFinished());
  EXPECT_EQ(0u, loaders_.GetCtLoader()->GetFailedSlicesCount());
  EXPECT_EQ("loading", loaders_.DescribeCt());
  EXPECT_EQ("loading", loaders_.DescribeDose());
  EXPECT_EQ("loading", loaders_.DescribeStructures());
  EXPECT_FALSE(loaders_.IsReadyForDoseVolumeHistograms());
}

TEST_F(ViewerLoadersTest, FailuresAreTold)
{
  loaders_.Launch("ct", "", "rt");
  Oracle().Fail(Oracle().FindRunning("/series/ct/instances-tags"), 0);
  Oracle().Fail(Oracle().FindRunning("/instances/rt/tags?ignore-length=3006-0050"), 404);
  ASSERT_TRUE(loaders_.GetCtLoader()->HasFailed());
  EXPECT_TRUE(loaders_.HasCtFailed());
  EXPECT_EQ("failed, server unreachable", loaders_.DescribeCt());
  EXPECT_EQ("failed, not on the server", loaders_.DescribeStructures());
  EXPECT_EQ("no dose in this study", loaders_.DescribeDose());
  EXPECT_TRUE(loaders_.IsFinished()) << "failed loaders are finished";
}

TEST_F(ViewerLoadersTest, TheDoseTellsItsHighestValueInItsUnits)
{
  using namespace TestDoseInstance;
  loaders_.Launch("", "dose", "");
  Answer("/instances/dose/metadata/TransferSyntax", "1.2.840.10008.1.2");
  Answer("/instances/dose/tags", ToTagsJson(MakeDoseTags(1)));
  EXPECT_EQ("loading", loaders_.DescribeDose());
  std::vector<uint32_t> values(12, 1000);
  values[5] = 6320000; // 63.2 Gy at a scaling of 1e-05
  Answer("/instances/dose/content/7fe0,0010/0", ToPixelData(values));
  EXPECT_EQ("up to 63.2 GY", loaders_.DescribeDose());
  EXPECT_TRUE(loaders_.IsFinished());
  EXPECT_FALSE(loaders_.IsReadyForDoseVolumeHistograms()) << "a dose without structures";
  ASSERT_TRUE(loaders_.GetDoseVolume()->HasDisplayRange());
  EXPECT_FLOAT_EQ(0.01f, loaders_.GetDoseVolume()->GetDisplayRangeMin());
  EXPECT_FLOAT_EQ(63.2f, loaders_.GetDoseVolume()->GetDisplayRangeMax())
      << "12 voxels: none left out";
  EXPECT_NE(std::string::npos, info_.str().find("Dose colour range: 0.01 to 63.2 GY"));
}
