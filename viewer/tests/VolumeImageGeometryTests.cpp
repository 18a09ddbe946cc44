// The volume geometry: its projections, slice planes, voxel-to-world map and LocateSlice, for
// volumes along the patient axes and for volumes whose axes are permuted against them.
#include "Geometry/VectorMath.h"
#include "Geometry/VolumeImageGeometry.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  const ProjectionAxis AllAxes[] = {ProjectionAxis_Axial, ProjectionAxis_Coronal,
                                    ProjectionAxis_Sagittal};

  VolumeImageGeometry MakeGeometry(const PlaneGeometry& axial, uint32_t width, uint32_t height,
                                   uint32_t depth, double vx, double vy, double vz)
  {
    VolumeImageGeometry geometry;
    geometry.SetVoxelCounts(width, height, depth);
    geometry.SetAxialPlane(axial);
    geometry.SetVoxelSize(vx, vy, vz);
    return geometry;
  }

  // The centre of voxel (i, j, k) from the axial plane alone.
  Vector VoxelCentre(const VolumeImageGeometry& g, double i, double j, double k)
  {
    const Vector size = g.GetVoxelSize(ProjectionAxis_Axial);
    const PlaneGeometry& axial = g.GetAxialPlane();
    return axial.MapToWorld(i * size[0], j * size[1]) + (k * size[2]) * axial.GetNormal();
  }

  // Orientations of the first slice: along the patient axes, flipped, and permuted as in
  // sagittally and coronally acquired series (their stored slices are the patient's sagittal
  // or coronal planes), plus an oblique one.
  struct Orientation
  {
    const char* name;
    Vector axisX;
    Vector axisY;
  };
  const double Diagonal = std::sqrt(0.5);
  const Orientation Orientations[] = {
      {"axial", Vector(1, 0, 0), Vector(0, 1, 0)},
      {"axial flipped", Vector(-1, 0, 0), Vector(0, -1, 0)},
      {"sagittal acquisition", Vector(0, 1, 0), Vector(0, 0, -1)},
      {"coronal acquisition", Vector(1, 0, 0), Vector(0, 0, -1)},
      {"permuted, feet first", Vector(0, 0, 1), Vector(1, 0, 0)},
      {"oblique", Vector(Diagonal, Diagonal, 0), Vector(0, 0, -1)},
  };

  VolumeImageGeometry MakeOriented(const Orientation& o)
  {
    // Sizes and spacings all different, so that no swap of axes goes unnoticed.
    return MakeGeometry(PlaneGeometry(Vector(-100.5, 37.25, 12), o.axisX, o.axisY), 7, 5, 4, 0.7,
                        0.9, 2.5);
  }
} // namespace

TEST(VolumeImageGeometry, NewGeometryIsEmpty)
{
  const VolumeImageGeometry geometry;
  EXPECT_EQ(0u, geometry.GetWidth());
  EXPECT_EQ(0u, geometry.GetHeight());
  EXPECT_EQ(0u, geometry.GetDepth());
  EXPECT_TRUE(VectorMath::IsNear(Vector(1, 1, 1), geometry.GetVoxelSize(ProjectionAxis_Axial)));
  EXPECT_FALSE(geometry.GetAxialPlane().IsValid());

  ProjectionAxis axis = ProjectionAxis_Sagittal;
  uint32_t index = 99;
  EXPECT_FALSE(geometry.LocateSlice(axis, index, PlaneGeometry()));
  EXPECT_EQ(ProjectionAxis_Axial, axis);
  EXPECT_EQ(99u, index);
}

TEST(VolumeImageGeometry, ProjectionsSwapSizesAndSpacings)
{
  const VolumeImageGeometry g = MakeGeometry(PlaneGeometry(), 512, 256, 100, 0.7, 0.9, 2.5);
  EXPECT_EQ(100u, g.GetSliceCount(ProjectionAxis_Axial));
  EXPECT_EQ(256u, g.GetSliceCount(ProjectionAxis_Coronal));
  EXPECT_EQ(512u, g.GetSliceCount(ProjectionAxis_Sagittal));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0.7, 0.9, 2.5), g.GetVoxelSize(ProjectionAxis_Axial)));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0.7, 2.5, 0.9), g.GetVoxelSize(ProjectionAxis_Coronal)));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0.9, 2.5, 0.7), g.GetVoxelSize(ProjectionAxis_Sagittal)));

  // Coronal and sagittal planes start at the last slice and point their Y axis back to slice 0.
  const PlaneGeometry& coronal = g.GetProjectionPlane(ProjectionAxis_Coronal);
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 99 * 2.5), coronal.GetOrigin()));
  EXPECT_TRUE(VectorMath::IsNear(Vector(1, 0, 0), coronal.GetAxisX()));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, -1), coronal.GetAxisY()));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 1, 0), coronal.GetNormal()));
  const PlaneGeometry& sagittal = g.GetProjectionPlane(ProjectionAxis_Sagittal);
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 1, 0), sagittal.GetAxisX()));
  EXPECT_TRUE(VectorMath::IsNear(Vector(-1, 0, 0), sagittal.GetNormal()));

  // Sagittal slices advance along +X although their normal is -X.
  EXPECT_TRUE(VectorMath::IsNear(Vector(3 * 0.7, 0, 99 * 2.5),
                                 g.GetSlicePlane(ProjectionAxis_Sagittal, 3).GetOrigin()));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 2 * 0.9, 99 * 2.5),
                                 g.GetSlicePlane(ProjectionAxis_Coronal, 2).GetOrigin()));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 5 * 2.5),
                                 g.GetSlicePlane(ProjectionAxis_Axial, 5).GetOrigin()));
}

TEST(VolumeImageGeometry, OutOfRangeArgumentsAreRefused)
{
  VolumeImageGeometry g = MakeGeometry(PlaneGeometry(), 4, 3, 2, 1, 1, 1);
  const ProjectionAxis bad = static_cast<ProjectionAxis>(3);
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { g.GetProjectionPlane(bad); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { g.GetVoxelSize(bad); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { g.GetSliceCount(bad); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { g.GetSlicePlane(bad, 0); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { g.GetSlicePlane(ProjectionAxis_Axial, 2); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { g.GetSlicePlane(ProjectionAxis_Coronal, 3); }));
  EXPECT_EQ(Velkora::ErrorCode_Success,
            GetRaisedCode([&] { g.GetSlicePlane(ProjectionAxis_Sagittal, 3); }));

  for (double size : {0.0, -1.0, std::nan("")})
  {
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { g.SetVoxelSize(1, 1, size); }))
        << size;
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { g.SetVoxelSize(size, 1, 1); }))
        << size;
  }
  EXPECT_TRUE(VectorMath::IsNear(Vector(1, 1, 1), g.GetVoxelSize(ProjectionAxis_Axial)))
      << "a refused size leaves the geometry as it was";
}

TEST(VolumeImageGeometry, LocateSliceOfAPatientAlignedVolume)
{
  const VolumeImageGeometry g = MakeGeometry(PlaneGeometry("-250\\-250\\-100", "1\\0\\0\\0\\1\\0"),
                                             512, 512, 100, 0.9765625, 0.9765625, 3);

  ProjectionAxis axis = ProjectionAxis_Sagittal;
  uint32_t index = 0;
  PlaneGeometry cut(Vector(0, 0, -100 + 37 * 3), Vector(1, 0, 0), Vector(0, 1, 0));
  ASSERT_TRUE(g.LocateSlice(axis, index, cut));
  EXPECT_EQ(ProjectionAxis_Axial, axis);
  EXPECT_EQ(37u, index);

  // Exactly on the upper boundary of the last slice: outside the volume.
  cut.SetOrigin(Vector(0, 0, -100 + 99 * 3 + 1.5));
  EXPECT_FALSE(g.LocateSlice(axis, index, cut));
  // On the lower boundary of slice 0: inside.
  cut.SetOrigin(Vector(0, 0, -100 - 1.5));
  ASSERT_TRUE(g.LocateSlice(axis, index, cut));
  EXPECT_EQ(0u, index);
  cut.SetOrigin(Vector(0, 0, -100 - 1.6));
  EXPECT_FALSE(g.LocateSlice(axis, index, cut));

  // An oblique plane falls on no projection.
  const PlaneGeometry oblique(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, Diagonal, Diagonal));
  EXPECT_FALSE(g.LocateSlice(axis, index, oblique));
}

TEST(VolumeImageGeometry, VoxelToWorldMapsTheUnitCubeOnTheVoxelBox)
{
  for (const Orientation& o : Orientations)
  {
    SCOPED_TRACE(o.name);
    const VolumeImageGeometry g = MakeOriented(o);
    // The centre of voxel (i, j, k) has normalised coordinates ((i + 0.5) / width, ...).
    const double i = 3, j = 1, k = 2;
    const Vector normalised{(i + 0.5) / 7, (j + 0.5) / 5, (k + 0.5) / 4, 1};
    const Vector world = VectorMath::Product(g.GetVoxelToWorld(), normalised);
    const Vector expected = VoxelCentre(g, i, j, k);
    EXPECT_TRUE(VectorMath::IsNear(expected, Vector(world[0], world[1], world[2]), 1e-9))
        << expected << " " << world;

    const Vector back = VectorMath::Product(g.GetWorldToVoxel(), world);
    EXPECT_TRUE(VectorMath::IsNear(normalised, back, 1e-12)) << back;
  }
}

TEST(VolumeImageGeometry, EverySlicePlaneIsLocatedOnItself)
{
  for (const Orientation& o : Orientations)
  {
    SCOPED_TRACE(o.name);
    const VolumeImageGeometry g = MakeOriented(o);
    for (ProjectionAxis expectedAxis : AllAxes)
    {
      for (uint32_t expectedIndex = 0; expectedIndex < g.GetSliceCount(expectedAxis);
           expectedIndex++)
      {
        const PlaneGeometry plane = g.GetSlicePlane(expectedAxis, expectedIndex);
        ProjectionAxis axis = ProjectionAxis_Axial;
        uint32_t index = 1000;
        ASSERT_TRUE(g.LocateSlice(axis, index, plane)) << expectedAxis << " " << expectedIndex;
        EXPECT_EQ(expectedAxis, axis);
        EXPECT_EQ(expectedIndex, index) << "projection " << expectedAxis;
      }
    }
  }
}

TEST(VolumeImageGeometry, SlicePlanesRunThroughTheirVoxelCentres)
{
  for (const Orientation& o : Orientations)
  {
    SCOPED_TRACE(o.name);
    const VolumeImageGeometry g = MakeOriented(o);
    const double i = 4, j = 3, k = 1; // any voxel
    const Vector centre = VoxelCentre(g, i, j, k);
    const struct
    {
      ProjectionAxis axis;
      uint32_t index;
    } slices[] = {
        {ProjectionAxis_Axial, 1}, {ProjectionAxis_Coronal, 3}, {ProjectionAxis_Sagittal, 4}};
    for (const auto& slice : slices)
    {
      const PlaneGeometry plane = g.GetSlicePlane(slice.axis, slice.index);
      EXPECT_NEAR(0, plane.DistanceAlongNormal(centre) + plane.GetOffset(), 1e-9)
          << "projection " << slice.axis;
    }
  }
}

TEST(VolumeImageGeometry, LocateSliceOfPlanesFromAnotherVolume)
{
  // A sagittally acquired series cut by the patient's axial, coronal and sagittal planes, as
  // the views of an axial CT do for a dose on such a grid.
  const VolumeImageGeometry g =
      MakeGeometry(PlaneGeometry(Vector(-40, -120, 80), Vector(0, 1, 0), Vector(0, 0, -1)), 200,
                   150, 60, 1.5, 2, 1.25);
  struct Case
  {
    const char* name;
    PlaneGeometry cut;
    ProjectionAxis axis;
    uint32_t index;
  };
  const Case cases[] = {
      // z = 80 - 2 * 10 is row 10 of the stored slices: the volume's coronal projection.
      {"patient axial", PlaneGeometry(Vector(0, 0, 60), Vector(1, 0, 0), Vector(0, 1, 0)),
       ProjectionAxis_Coronal, 10},
      {"patient axial, reversed",
       PlaneGeometry(Vector(0, 0, 60.9), Vector(0, 1, 0), Vector(1, 0, 0)), ProjectionAxis_Coronal,
       10},
      // y = -120 + 1.5 * 33 is column 33: the volume's sagittal projection.
      {"patient coronal", PlaneGeometry(Vector(0, -70.5, 0), Vector(1, 0, 0), Vector(0, 0, -1)),
       ProjectionAxis_Sagittal, 33},
      // The normal of the stored slices is -X: x = -40 - 1.25 * 7 is slice 7.
      {"patient sagittal", PlaneGeometry(Vector(-48.75, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)),
       ProjectionAxis_Axial, 7},
  };
  for (const Case& c : cases)
  {
    ProjectionAxis axis = ProjectionAxis_Axial;
    uint32_t index = 1000;
    ASSERT_TRUE(g.LocateSlice(axis, index, c.cut)) << c.name;
    EXPECT_EQ(c.axis, axis) << c.name;
    EXPECT_EQ(c.index, index) << c.name;
  }

  // Beyond the volume along each direction.
  ProjectionAxis axis = ProjectionAxis_Axial;
  uint32_t index = 0;
  EXPECT_FALSE(g.LocateSlice(axis, index,
                             PlaneGeometry(Vector(0, 0, 81.1), Vector(1, 0, 0), Vector(0, 1, 0))));
  EXPECT_FALSE(g.LocateSlice(
      axis, index, PlaneGeometry(Vector(0, 0, 80 - 300.1), Vector(1, 0, 0), Vector(0, 1, 0))));
  EXPECT_FALSE(g.LocateSlice(axis, index,
                             PlaneGeometry(Vector(-39, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1))));
}
