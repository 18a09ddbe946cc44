// Where a volume holds its highest value, in patient coordinates.
#include "Volumes/VolumeMaximum.h"

#include "Images/ImageAccessor.h"
#include "Volumes/DicomVolumeImage.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace VelkoraKrale;

namespace
{
  template <typename T>
  void SetVoxel(DicomVolumeImage& volume, unsigned int x, unsigned int y, unsigned int z, T value)
  {
    VoxelBuffer::SliceWriter writer(volume.GetPixelData(), z);
    static_cast<T*>(writer.GetAccessor().GetRow(y))[x] = value;
  }

  void Initialize(DicomVolumeImage& volume, Velkora::PixelFormat format)
  {
    VolumeImageGeometry geometry;
    geometry.SetVoxelCounts(4, 3, 5);
    geometry.SetAxialPlane(PlaneGeometry(Vector(-10, 20, 30), Vector(1, 0, 0), Vector(0, 1, 0)));
    geometry.SetVoxelSize(2, 3, 2.5);
    volume.Initialize(geometry, format, false);
    volume.GetPixelData().Clear();
  }
} // namespace

TEST(VolumeMaximum, TheCentreOfTheHottestVoxel)
{
  for (Velkora::PixelFormat format :
       {Velkora::PixelFormat_Grayscale16, Velkora::PixelFormat_Grayscale32,
        Velkora::PixelFormat_Float32})
  {
    SCOPED_TRACE(format);
    DicomVolumeImage volume;
    Initialize(volume, format);
    switch (format)
    {
    case Velkora::PixelFormat_Grayscale16:
      SetVoxel<uint16_t>(volume, 1, 1, 1, 500);
      SetVoxel<uint16_t>(volume, 3, 2, 4, 900);
      break;
    case Velkora::PixelFormat_Grayscale32:
      SetVoxel<uint32_t>(volume, 1, 1, 1, 500);
      SetVoxel<uint32_t>(volume, 3, 2, 4, 900);
      break;
    default:
      SetVoxel<float>(volume, 1, 1, 1, 500);
      SetVoxel<float>(volume, 3, 2, 4, 900);
      break;
    }
    Vector position;
    ASSERT_TRUE(VolumeMaximum::Find(position, volume));
    // Voxel centres from the first one at the plane's origin.
    EXPECT_NEAR(-10 + 3 * 2, position[0], 1e-9);
    EXPECT_NEAR(20 + 2 * 3, position[1], 1e-9);
    EXPECT_NEAR(30 + 4 * 2.5, position[2], 1e-9);
  }
}

TEST(VolumeMaximum, NothingWithoutGeometryOrContent)
{
  Vector position(7, 7, 7);
  DicomVolumeImage empty;
  EXPECT_FALSE(VolumeMaximum::Find(position, empty));

  DicomVolumeImage zeros;
  Initialize(zeros, Velkora::PixelFormat_Grayscale16);
  EXPECT_FALSE(VolumeMaximum::Find(position, zeros)) << "nothing written yet";
  EXPECT_EQ(7, position[0]);

  DicomVolumeImage negative;
  Initialize(negative, Velkora::PixelFormat_SignedGrayscale16);
  SetVoxel<int16_t>(negative, 0, 0, 0, -5);
  SetVoxel<int16_t>(negative, 2, 0, 0, 3);
  ASSERT_TRUE(VolumeMaximum::Find(position, negative));
  EXPECT_NEAR(-10 + 2 * 2, position[0], 1e-9);
}
