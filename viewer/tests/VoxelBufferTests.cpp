// Slice order of the voxel store: the three projections read the same voxels.
#include "Volumes/VoxelBuffer.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace VelkoraKrale;

namespace
{
  // Voxel (x, y, z) holds 100 z + 10 y + x: every voxel is told apart in the checks below.
  void FillVolume(VoxelBuffer& buffer)
  {
    // Each slice gets a writer of its own, destroyed at the end of the loop body. No writer is
    // left open when the function returns, so the tests can read the volume straight away.
    for (unsigned int z = 0; z < buffer.GetDepth(); z++)
    {
      VoxelBuffer::SliceWriter writer(buffer, z);
      for (unsigned int y = 0; y < buffer.GetHeight(); y++)
      {
        int16_t* row = static_cast<int16_t*>(writer.GetAccessor().GetRow(y));
        for (unsigned int x = 0; x < buffer.GetWidth(); x++)
        {
          // The offset of 200 makes the values cross zero, so signed storage is exercised: a 4 x 5
          // x 3 volume runs from -200 at (0, 0, 0) to 243 - 200 = 43 at (3, 4, 2).
          row[x] = static_cast<int16_t>(100 * z + 10 * y + x) - 200;
        }
      }
    }
  }

  // Must keep the same formula as FillVolume, since the checks compare the two. The cast to int
  // comes before the subtraction, because the unsigned sum would wrap instead of going negative.
  int Voxel(unsigned int x, unsigned int y, unsigned int z)
  {
    return static_cast<int>(100 * z + 10 * y + x) - 200;
  }

  // Column i of row j, read as int16_t without a bounds or format check: use it only on signed
  // 16-bit images and after their size is known.
  int Pixel(const Velkora::ImageAccessor& image, unsigned int i, unsigned int j)
  {
    return static_cast<const int16_t*>(image.GetConstRow(j))[i];
  }
} // namespace

// With and without the transposed copy that serves sagittal slices.
class VoxelBufferSliceOrder : public ::testing::TestWithParam<uint64_t>
{
};

INSTANTIATE_TEST_SUITE_P(SagittalCopy, VoxelBufferSliceOrder,
                         ::testing::Values(VoxelBuffer::MAX_BYTES_WITH_SAGITTAL_COPY, 0));

TEST_P(VoxelBufferSliceOrder, CoronalAndSagittalSlicesStartAtTheLastAxialSlice)
{
  // Width, height and depth all differ, so a projection that swaps two axes fails the size checks.
  VoxelBuffer buffer(Velkora::PixelFormat_SignedGrayscale16, 4, 5, 3, false, GetParam());
  FillVolume(buffer);

  // Row k of a coronal or sagittal slice belongs to axial slice depth - 1 - k.
  for (unsigned int y = 0; y < 5; y++)
  {
    VoxelBuffer::SliceReader coronal(buffer, ProjectionAxis_Coronal, y);
    // ASSERT rather than EXPECT: a wrong size ends the test before Pixel reads outside the slice.
    ASSERT_EQ(4u, coronal.GetAccessor().GetWidth());
    ASSERT_EQ(3u, coronal.GetAccessor().GetHeight());
    // For y = 1, row k = 0 and x = 2 the expected voxel is (2, 1, 2), which is 212 - 200 = 12.
    for (unsigned int k = 0; k < 3; k++)
      for (unsigned int x = 0; x < 4; x++)
        EXPECT_EQ(Voxel(x, y, 2 - k), Pixel(coronal.GetAccessor(), x, k));
  }
  for (unsigned int x = 0; x < 4; x++)
  {
    VoxelBuffer::SliceReader sagittal(buffer, ProjectionAxis_Sagittal, x);
    ASSERT_EQ(5u, sagittal.GetAccessor().GetWidth());
    ASSERT_EQ(3u, sagittal.GetAccessor().GetHeight());
    // Here the column is y: for x = 1, row k = 2 and y = 4 the voxel is (1, 4, 0), which is 41 -
    // 200 = -159.
    for (unsigned int k = 0; k < 3; k++)
      for (unsigned int y = 0; y < 5; y++)
        EXPECT_EQ(Voxel(x, y, 2 - k), Pixel(sagittal.GetAccessor(), y, k));
  }
  for (unsigned int z = 0; z < 3; z++)
  {
    VoxelBuffer::SliceReader axial(buffer, ProjectionAxis_Axial, z);
    EXPECT_TRUE(axial.GetAccessor().IsReadOnly());
    EXPECT_EQ(Voxel(3, 4, z), Pixel(axial.GetAccessor(), 3, 4));
    EXPECT_EQ(Voxel(0, 0, z), Pixel(axial.GetAccessor(), 0, 0));
  }
}

TEST(VoxelBuffer, WritersMergeTheirSliceIntoTheRange)
{
  VoxelBuffer buffer(Velkora::PixelFormat_SignedGrayscale16, 4, 5, 3, true);
  float low, high;
  // Nothing has been written yet, so there is no range to return.
  EXPECT_FALSE(buffer.GetRange(low, high));
  FillVolume(buffer);
  ASSERT_TRUE(buffer.GetRange(low, high));
  EXPECT_FLOAT_EQ(-200.f, low);
  EXPECT_FLOAT_EQ(static_cast<float>(Voxel(3, 4, 2)), high);

  // The same fill with the last flag off must leave the buffer without a range.
  VoxelBuffer noRange(Velkora::PixelFormat_SignedGrayscale16, 4, 5, 3, false);
  FillVolume(noRange);
  EXPECT_FALSE(noRange.GetRange(low, high));
}

TEST_P(VoxelBufferSliceOrder, ClearZeroesEveryVoxel)
{
  VoxelBuffer buffer(Velkora::PixelFormat_SignedGrayscale16, 4, 5, 3, false, GetParam());
  FillVolume(buffer);
  // The fill comes first so that zeros prove something: none of the voxels checked below was 0
  // before Clear.
  buffer.Clear();
  VoxelBuffer::SliceReader sagittal(buffer, ProjectionAxis_Sagittal, 3);
  for (unsigned int k = 0; k < 3; k++)
    for (unsigned int y = 0; y < 5; y++)
      EXPECT_EQ(0, Pixel(sagittal.GetAccessor(), y, k));
  // Column 4 of row 2 is voxel (1, 4, 0), which held -159 before Clear.
  EXPECT_EQ(0, Pixel(*buffer.ExtractSagittalSlice(1), 4, 2));
}

TEST(VoxelBuffer, SagittalCopyFollowsARewrittenSlice)
{
  VoxelBuffer buffer(Velkora::PixelFormat_SignedGrayscale16, 40, 50, 3, false);
  FillVolume(buffer);
  {
    // The inner scope destroys the writer before the reader below is created.
    VoxelBuffer::SliceWriter writer(buffer, 1);
    static_cast<int16_t*>(writer.GetAccessor().GetRow(33))[37] = 12345;
  }
  VoxelBuffer::SliceReader sagittal(buffer, ProjectionAxis_Sagittal, 37);
  EXPECT_EQ(12345, Pixel(sagittal.GetAccessor(), 33, 1));
  // Row 0 is axial slice 2, which the second writer left alone: 567 - 200 = 367 must survive.
  EXPECT_EQ(Voxel(37, 33, 2), Pixel(sagittal.GetAccessor(), 33, 0));
}

TEST(VoxelBuffer, RefusesIndexesPastEachProjection)
{
  VoxelBuffer buffer(Velkora::PixelFormat_Grayscale8, 4, 5, 3, false);
  // The first three indexes equal the depth, height and width, the smallest values out of range.
  // The last case has a valid index but a projection outside the three axes.
  const struct
  {
    ProjectionAxis projection;
    unsigned int index;
  } cases[] = {{ProjectionAxis_Axial, 3},
               {ProjectionAxis_Coronal, 5},
               {ProjectionAxis_Sagittal, 4},
               {static_cast<ProjectionAxis>(3), 0}};
  for (const auto& c : cases)
  {
    try
    {
      VoxelBuffer::SliceReader reader(buffer, c.projection, c.index);
      // Reached only if the constructor accepted the index.
      ADD_FAILURE() << c.projection << " " << c.index;
    }
    catch (const Velkora::VelkoraException& e)
    {
      EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, e.GetErrorCode());
    }
  }
}

TEST(VoxelBuffer, RefusesSizesFromDicomThatWouldWrapOrExhaustMemory)
{
  const struct
  {
    unsigned int width, height, depth;
  } cases[] = {
      {65535, 65535, 65535}, // 2^48 voxels: wraps a 32-bit size
      {4294967295u, 2, 1},   // a row of 8 GB
      {512, 512, 2049},      // just above the limit of 1 GB
      {1, 65536, 65536},     // 2^32 image rows
  };
  for (const auto& c : cases)
  {
    try
    {
      VoxelBuffer buffer(Velkora::PixelFormat_SignedGrayscale16, c.width, c.height, c.depth, false);
      ADD_FAILURE() << c.width << "x" << c.height << "x" << c.depth;
    }
    catch (const Velkora::VelkoraException& e)
    {
      EXPECT_EQ(Velkora::ErrorCode_NotEnoughMemory, e.GetErrorCode());
    }
  }
  // A 2 MB volume must still be accepted, so that refusing everything cannot pass the test.
  EXPECT_NO_THROW(VoxelBuffer(Velkora::PixelFormat_SignedGrayscale16, 512, 512, 4, false));
}
